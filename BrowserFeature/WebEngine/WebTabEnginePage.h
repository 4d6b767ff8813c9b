#pragma once

#include "BrowserFeature/WebEngine/PageBoxRules.h"
#include "BrowserFeature/WebEngine/PausedPageCover.h"
#include "BrowserFeature/WebEngine/WebPageDialog.h"

#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEnginePage>

#include <functional>
#include <optional>
#include <string>

namespace qiv {

// The engine page under a WebTabPage: hands every navigation request to the
// tab page's decision, synchronously, and refuses every navigation once the
// decision is gone (after tear-down). Also denies every permission request,
// accepts full screen, and shows the page's alert, confirm and prompt boxes
// in its own tab.
//
// The engine asks for a box's answer synchronously and runs none of its own
// work until it has it, so a box waits in a local event loop: the
// application runs on, but every page of every window stands still while a
// box shows (the engine's own rule, as in every browser on it: while a box
// waits in the window in use, every page stands still). So a box waits only
// where the user can answer it: while its tab is shown, in the window of
// ours in use or, while the user is in another program, the one they left
// (WebPageDialog::canWaitOver). Elsewhere it is answered at once as
// cancelled (an alert returns, a confirm box is false, a prompt null), and a
// waiting box gets that answer when its place goes. What becomes of a page
// that floods us with boxes, and of its boxes while the user leaves it, is
// PageBoxRules' to say; this page does the engine's part: the box in its
// loop, the pause under a cover (PausedPageCover), the discard. A navigation
// the user asks for goes through navigate().
// The engine's call is on the stack under the box's loop: an owner lets go of
// the page through release(), never by deleting it.
class WebTabEnginePage final : public QWebEnginePage {
    Q_OBJECT
public:
    using Decision = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    // Whose download this is, asked by the download driver inside the
    // engine's download handler; none refuses the download.
    struct DownloadOrigin {
        std::string tabID;
        std::optional<QUrl> pageURL;
    };
    using DownloadDecision = std::function<std::optional<DownloadOrigin>(const QUrl& url)>;

    // Seconds on a monotonic clock.
    using SecondsClock = std::function<double()>;

    // `clock` times the boxes answered unseen.
    WebTabEnginePage(QWebEngineProfile* profile, SecondsClock clock);
    ~WebTabEnginePage() override;

    Decision decide;
    DownloadDecision takeDownload;

    // Deletes the page, or, while the engine waits on one of its boxes,
    // answers the box and deletes the page once the engine's call returned.
    // Either way the page decides nothing more and shows no more boxes.
    void release();
    // Releases a tab's page, deletes any other.
    static void release(QWebEnginePage* page);
    // Answers the box that shows as cancelled, and every later one at once.
    void refuseBoxes();
    // A navigation the user asked for (an address, a reload, back, forward),
    // started by `go`. Nothing of the old document may hold it: a document
    // that floods or rests is discarded before `go`; a box that waits is
    // answered, and, while a new document is on its way, the old one's later
    // boxes at once until the new one commits or the navigation ends or is
    // refused; should it flood meanwhile, it is discarded and `go` runs again.
    void navigate(std::function<void(QWebEnginePage&)> go,
                  PageBoxRules::Navigation navigation = PageBoxRules::Navigation::Other);
    // The box on screen, if any.
    WebPageDialog* box() const { return box_; }
    // The document raised boxes unseen in a run and gets no more.
    bool isBoxFlood() const { return rules_.isFlood(); }
    // The cover over a shown page paused as a flood, if any.
    PausedPageCover* pausedCover() const { return cover_; }
    // How many boxes the page's documents have asked for, answered or not.
    int boxesAsked() const { return rules_.boxesAsked(); }

    // The titles of a page's alert, confirm and prompt boxes, naming the site
    // (`%1`); what the page writes is shown as plain text.
    // The site as those titles name it: its host (and port), never its path.
    static QString siteName(const QUrl& origin);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    bool runBox(WebPageDialog::Kind kind, const QString& title, const QString& message, const QString& fieldText,
                QString* typed);
    PageBoxRules::Page facts() const;
    // Does the rules' steps, in order, on the engine.
    void apply(const PageBoxRules::Steps& steps);
    void pause();

    PageBoxRules rules_;
    SecondsClock clock_;
    QPointer<WebPageDialog> box_;
    QPointer<PausedPageCover> cover_;
    // The user's navigation last asked for.
    std::function<void(QWebEnginePage&)> go_;
};

}  // namespace qiv
