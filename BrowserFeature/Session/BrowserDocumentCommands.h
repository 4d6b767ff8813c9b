#pragma once

#include "BrowserFeature/PagePort/BrowserFindCommand.h"
#include "BrowserFeature/Session/BrowserFindState.h"
#include "BrowserFeature/Session/BrowserSession.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qiv {

// The window's commands on the active page as a document: zoom, printing,
// saving as PDF, the address to share, bookmarking it, and find over it.
// Each needs a live web page in front; find works on the active tab's live
// page only and keeps its bar in the session's state. `changed` follows the
// session's. Main thread only; owned by its session.
class BrowserDocumentCommands final : public QObject {
    Q_OBJECT

public:
    BrowserDocumentCommands(BrowserSession& session, BrowserSession::StateWriter writer);

    double zoom() const;
    void zoomIn();
    void zoomOut();
    void resetZoom();
    void print();
    // The file is named after the tab's title; no data posts a notice.
    void saveAsPDF();
    // None on internal pages and while a navigation is pending.
    std::optional<QUrl> shareableURL() const;
    void noteLinkCopied();
    void toggleBookmark();
    // The window's own action; nothing when the window gave none.
    void toggleFullScreen();

    const BrowserFindState& find() const;
    // The session's serial while it asks for the find field, else 0.
    int findFocusSerial() const;
    // Hands the keyboard back to the page, as a closing find bar does.
    void focusPage();
    // Find, over the active tab's live page only.
    void showFind();
    void updateFindQuery(const QString& text);
    void findNext() { runFind(false); }
    void findPrevious() { runFind(true); }
    void closeFind();
    // A find shortcut that came through the active page.
    void perform(BrowserFindCommand command);

Q_SIGNALS:
    void changed();

private:
    BrowserTabController* activeTab() const;
    void setZoom(double factor);
    void runFind(bool backwards);
    void applyFindAnswer(const QString& query, bool found);

    BrowserSession& session_;
    const BrowserSession::StateWriter writer_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
