#pragma once

#include "BrowserFeature/Session/BrowserSession.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qiv {

class BrowserDownloadCenter;
class IncognitoWindow;

// One incognito session and what it runs on, as the owner builds it.
struct IncognitoSessionParts {
    std::unique_ptr<BrowserSession> session;
    // Drops the website data of the session's pages. It holds the session's
    // page factory, which so lives on until both it and the session are gone.
    std::function<QCoro::Task<void>()> releaseDataStore;
};

// Owns the incognito window, its session and the end of that session. At
// most one session runs; its window exists while it runs (unless windows are
// not presented). The session ends when its last tab closes or the window
// closes; then, once and in this order: its tabs are closed, the download
// centre's incognito session ends, the download driver's incognito helpers
// go, the data store is released (not waited for) and `onSessionEnded` runs.
// The next open() builds everything anew. The engine is reached only through
// the injected functions, so this lives apart from it.
class IncognitoWindowController : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        // Builds a fresh session over a fresh page factory and data store.
        std::function<IncognitoSessionParts()> makeSession;
        // May be absent.
        BrowserDownloadCenter* downloads = nullptr;
        // Discards the download driver's hidden views of the incognito scope;
        // empty without a driver.
        std::function<void()> releaseHelpers;
        const Clock& clock;
        Sleeper& sleeper;
        // Gives each new window, before it shows, the application's window
        // frame and buttons, which live above this library; may be empty.
        std::function<void(QWidget& window)> dressWindow = {};
    };

    explicit IncognitoWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~IncognitoWindowController() override;

    // The running session, else null.
    BrowserSession* session() const { return session_.get(); }
    // The window while a session runs with windows presented, else null.
    IncognitoWindow* window() const { return window_; }

    // Called once at the end of every session.
    void setOnSessionEnded(std::function<void()> onEnded) { onSessionEnded_ = std::move(onEnded); }
    // When false, a session starts without a window.
    void setPresentsWindows(bool presents) { presentsWindows_ = presents; }
    // Replaces the dressing given at construction; the next window gets it.
    void setDressWindow(std::function<void(QWidget& window)> dress) { dressWindow_ = std::move(dress); }

    // Starts a session when none runs. Opens `url` in a new tab; without one,
    // opens a new tab in a shown window, else asks focus for the address
    // field and has the blank tab's page made. Then raises and activates the
    // window.
    void open(const std::optional<QUrl>& url = std::nullopt);
    // Whether the active window is the incognito window or a dialog over it.
    bool isKeyWindow() const;
    // Closes the window as its close button would; nothing without one.
    void close();
    // At quit: ends the incognito downloads and lets go of the driver's
    // incognito helpers; the window, session and data store stay.
    void prepareForTermination();

private:
    BrowserSession* start();
    void windowWillClose();
    void finish();

    const std::function<IncognitoSessionParts()> makeSession_;
    BrowserDownloadCenter* const downloads_;
    const std::function<void()> releaseHelpers_;
    std::function<void(QWidget&)> dressWindow_;
    const Clock& clock_;
    Sleeper& sleeper_;

    std::unique_ptr<BrowserSession> session_;
    std::function<QCoro::Task<void>()> releaseDataStore_;
    IncognitoWindow* window_ = nullptr;
    bool closing_ = false;
    bool presentsWindows_ = true;
    std::function<void()> onSessionEnded_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
