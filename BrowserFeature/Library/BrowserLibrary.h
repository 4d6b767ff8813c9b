#pragma once

#include "CoreKit/AnnouncedState.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Library/BrowserLibraryStoring.h"

#include <QtCore/QObject>

#include <functional>

namespace qiv {

// The one library of the process, shared by both window scopes, the address
// bars, the library page and data clearing. Main thread only. Loads once when
// built; every change applies a state rule to a copy, adopts it only when the
// rule succeeded and the state really changed, then emits `changed` and saves
// the whole snapshot. A store that could not give a library at start-up is
// never written in this run (`canPersist` false).
class BrowserLibrary : public QObject {
    Q_OBJECT

public:
    using State = BrowserLibraryState;

    // `store` must outlive the library.
    BrowserLibrary(BrowserLibraryStoring& store, Date now, QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    bool canPersist() const { return canPersist_; }

    void recordVisit(const QUrl& url, std::string_view title, Date at);
    void updateTitle(std::string_view title, const QUrl& url);
    void removeHistory(const QUrl& url);
    void clearHistory(std::optional<Date> since);
    void recordSearch(std::string_view query, Date at);
    void removeRecentSearch(std::string_view query);
    void clearRecentSearches();
    void clearRecentSearches(std::optional<Date> since);
    // These throw BrowserLibraryError and then change nothing.
    bool toggleBookmark(const QUrl& url, std::string_view title, Date at);
    bool addBookmark(const QUrl& url, std::string_view title, Date at);
    void updateBookmark(const QUrl& current, std::string_view title, const QUrl& url);
    void removeBookmark(const QUrl& url);
    QUrl addShortcut(std::string_view title, const QUrl& url, const std::vector<BrowserShortcut>& defaults);
    void updateShortcut(const QUrl& current, std::string_view title, const QUrl& url,
                        const std::vector<BrowserShortcut>& defaults);
    void removeShortcut(const QUrl& url, const std::vector<BrowserShortcut>& defaults);
    // Undo of a shortcut removal: the two shortcut lists of `earlier`, the rest as now.
    void restoreShortcuts(const State& earlier);

Q_SIGNALS:
    void changed();

private:
    template <class Rule>
    auto apply(Rule rule);
    void commit(State next);

    BrowserLibraryStoring& store_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    bool canPersist_ = false;
};

}  // namespace qiv
