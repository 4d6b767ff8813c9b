#pragma once

#include "BrowserFeature/Library/BrowserLibrarySection.h"
#include "CoreKit/AnnouncedState.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>
#include <map>

namespace qiv {

class BrowserSession;

// The library page over the normal-scope session: which section is shown,
// the search text of each section, and the question before clearing the
// history. Main thread only. Stores nothing of the library itself; every
// change goes through the session and its library. `changed` follows every
// real change of `state()`.
class BrowserLibraryPageModel final : public QObject {
    Q_OBJECT

public:
    struct State {
        BrowserLibrarySection section = BrowserLibrarySection::Bookmarks;
        // Kept per section, so switching sections keeps each search.
        std::map<BrowserLibrarySection, QString> queries;
        bool confirmingClearHistory = false;

        bool operator==(const State&) const = default;
    };

    // `session` must outlive the model.
    explicit BrowserLibraryPageModel(BrowserSession& session, QObject* parent = nullptr);

    const State& state() const { return state_.get(); }
    BrowserSession& session() const { return session_; }

    // Brings the browser forward; set by the shell bridge. Does nothing until then.
    void setShowBrowser(std::function<void()> showBrowser) { showBrowser_ = std::move(showBrowser); }

    void show(BrowserLibrarySection section);
    // The search text of the current section.
    QString query() const;
    void setQuery(const QString& query);
    void setConfirmingClearHistory(bool confirming);

    // In a new foreground tab, then the browser comes forward.
    void open(const QUrl& url);
    // In a new background tab, with a notice once the tab is there; the page
    // stays in front.
    void openInBackground(const QUrl& url);
    void openInIncognito(const QUrl& url);
    void editBookmark(const QUrl& url);
    void removeBookmark(const QUrl& url);
    // Every history entry of the address.
    void removeHistory(const QUrl& url);
    // All history, recent searches and closed tabs; ends the question.
    void clearHistory();
    // The clear-browsing-data sheet, reset; normal scope only.
    void presentClearData();

Q_SIGNALS:
    void changed();

private:
    BrowserSession& session_;
    AnnouncedState<State> state_{[this] { Q_EMIT changed(); }};
    std::function<void()> showBrowser_;
};

}  // namespace qiv
