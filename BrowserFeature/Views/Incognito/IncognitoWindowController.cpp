#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"

#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "CoreKit/Async/Spawn.h"

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace qiv {

namespace {

// Takes the release by value, so the coroutine frame holds the factory.
QCoro::Task<void> releaseStore(std::function<QCoro::Task<void>()> release) {
    co_await release();
}

// The window a dialog or sheet stands over, or null.
QWidget* transientParent(const QWidget& window) {
    if (const QWidget* parent = window.parentWidget()) return parent->window();
    const QWindow* handle = window.windowHandle();
    const QWindow* over = handle ? handle->transientParent() : nullptr;
    if (!over) return nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets())
        if (candidate->windowHandle() == over) return candidate;
    return nullptr;
}

// The key window and its first seven ancestors are compared.
constexpr int maxKeyWindowDepth = 8;

}  // namespace

IncognitoWindowController::IncognitoWindowController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      makeSession_(std::move(dependencies.makeSession)),
      downloads_(dependencies.downloads),
      releaseHelpers_(std::move(dependencies.releaseHelpers)),
      dressWindow_(std::move(dependencies.dressWindow)),
      clock_(dependencies.clock),
      sleeper_(dependencies.sleeper) {}

IncognitoWindowController::~IncognitoWindowController() {
    lifetime_.end();
    // The window's views reach into the session; they go first.
    delete std::exchange(window_, nullptr);
    session_.reset();
}

BrowserSession* IncognitoWindowController::start() {
    auto parts = makeSession_();
    session_ = std::move(parts.session);
    releaseDataStore_ = std::move(parts.releaseDataStore);
    session_->setOnSessionEnded([this, alive = lifetime_.watch()] {
        if (alive) finish();
    });
    if (presentsWindows_) {
        window_ = new IncognitoWindow({.session = *session_, .clock = clock_, .sleeper = sleeper_});
        window_->setOnClose([this] { windowWillClose(); });
        if (dressWindow_) dressWindow_(*window_);
        window_->centre();
    }
    return session_.get();
}

void IncognitoWindowController::open(const std::optional<QUrl>& url) {
    const bool shown = window_ && window_->isVisible();
    BrowserSession* session = session_ ? session_.get() : start();
    if (url)
        session->open(*url, std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    else if (shown)
        session->newTab();
    else
        session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
    // A new window's blank tab gets an address next: its page is made while
    // the user types (a new tab's key readies its own).
    if (!url && !shown) session->preparePage();
}

bool IncognitoWindowController::isKeyWindow() const {
    if (!window_ || !qApp) return false;
    const QWidget* candidate = QApplication::activeWindow();
    for (int depth = 0; candidate && depth < maxKeyWindowDepth; ++depth) {
        if (candidate == window_) return true;
        candidate = transientParent(*candidate);
    }
    return false;
}

void IncognitoWindowController::close() {
    if (window_) window_->close();
}

void IncognitoWindowController::prepareForTermination() {
    if (!session_) return;
    if (downloads_) downloads_->endIncognitoSession();
    if (releaseHelpers_) releaseHelpers_();
}

void IncognitoWindowController::windowWillClose() {
    // finish() closing the window itself comes back here.
    if (closing_) return;
    closing_ = true;
    // Closing the last tab ends the session, which finishes from inside.
    if (session_) session_->closeAllTabs();
    finish();
    closing_ = false;
}

void IncognitoWindowController::finish() {
    if (!session_) return;
    // Deleted later: this may run inside the session's own callback, or in
    // the window's close.
    BrowserSession* session = session_.release();
    auto release = std::exchange(releaseDataStore_, {});
    if (downloads_) downloads_->endIncognitoSession();
    if (releaseHelpers_) releaseHelpers_();
    if (release) {
        spawn([release] { return releaseStore(release); });
        // Keeps the page factory until the session is gone too.
        connect(session, &QObject::destroyed, [release] {});
    }
    if (IncognitoWindow* window = std::exchange(window_, nullptr)) {
        if (!closing_) {
            closing_ = true;
            window->close();
            closing_ = false;
        }
        window->setOnClose({});
        window->hide();
        // Before the session, whose views it shows.
        window->deleteLater();
    }
    session->deleteLater();
    if (onSessionEnded_) onSessionEnded_();
}

}  // namespace qiv
