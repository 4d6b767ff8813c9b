#pragma once

#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "BrowserFeature/Library/BrowserLibraryStoring.h"
#include "CoreKit/AnnouncedState.h"

#include <QtCore/QObject>

#include <functional>
#include <optional>
#include <vector>

namespace qiv {

// The one library of the process, shared by both window scopes, the address
// bars, the library page and data clearing. Main thread only. Loads once when
// built; every change applies a state rule to a copy, adopts it only when the
// rule succeeded and the state really changed, then emits `changed` and saves
// the whole snapshot. A store that could not give a library at start-up is
// never written in this run (`canPersist` false).
//
// Built with DeferredLoad it reads nothing: the caller reads the store
// elsewhere (off the main thread, after the first frame) and hands over what
// it gave with finishLoading(). Until then the library starts empty, saves
// nothing, and remembers each change it made, to make it again on top of the
// loaded library (so a visit is kept and a clearing clears the loaded history too).
class BrowserLibrary : public QObject {
    Q_OBJECT

public:
    using State = BrowserLibraryState;

    struct DeferredLoad {};

    // `store` must outlive the library.
    BrowserLibrary(BrowserLibraryStoring& store, Date now, QObject* parent = nullptr);
    BrowserLibrary(BrowserLibraryStoring& store, DeferredLoad, QObject* parent = nullptr);

    // What the store's load gave (none: unreadable); the history is pruned against `now`. Once only.
    void finishLoading(std::optional<BrowserLibrarySnapshot> loaded, Date now);
    bool isLoading() const { return loading_; }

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
    template <class Rule>
    void remember(const Rule& rule);
    void commit(State next);

    BrowserLibraryStoring& store_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    bool canPersist_ = false;
    bool loading_ = false;
    std::vector<std::function<void(State&)>> changesWhileLoading_;
};

}  // namespace qiv
