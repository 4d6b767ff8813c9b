#include "QivBrowser/Lifecycle/AppDelegate.h"

#include "CoreKit/Log.h"
#include "QivBrowser/Lifecycle/MainWindow.h"
#include "QivBrowser/Lifecycle/QtStockTexts.h"
#include "QivBrowser/Lifecycle/QuitSignalSource.h"
#include "QivBrowser/Lifecycle/InWindowFocusReturn.h"
#include "QivBrowser/Lifecycle/WindowFocusReturn.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QSessionManager>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

namespace qiv {
namespace {

void showRefusal(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::Ok);
    box.setInformativeText(text);
    box.exec();
}

}  // namespace

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      chrome_(std::make_unique<MainWindowChrome>()),
      presenter_([chrome = chrome_.get()] { return chrome->isMainWindowVisible(); },
                 [chrome = chrome_.get()] {
                     QWidget* window = chrome->window();
                     if (window == nullptr) return;
                     window->raise();
                     window->activateWindow();
                 }) {
    if (!options_.terminate) options_.terminate = [] { QCoreApplication::quit(); };
    if (!options_.alert) options_.alert = showRefusal;
    coordinator_ = std::make_unique<QuitCoordinator>(QuitCoordinator::Actions{options_.terminate, options_.alert});
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setPrepareTermination(QuitCoordinator::Hook hook) { coordinator_->setHook(std::move(hook)); }

void AppDelegate::setTrayProbe(std::function<bool()> hasTray) { options_.hasTray = std::move(hasTray); }

void AppDelegate::willFinishLaunching() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Fusion's own palette is the light one; the desktop's dark theme does not reach us.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QGuiApplication::setDesktopFileName(QStringLiteral("qiv-browser"));
    // Qt's own buttons and menus speak Chinese too.
    if (!stockTexts_) {
        stockTexts_ = std::make_unique<QtStockTexts>();
        QCoreApplication::installTranslator(stockTexts_.get());
    }
    // The tray keeps the application (and its VPN connection) alive behind a closed window.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A closed dialog or second window hands the keyboard back to where it was.
    if (!focusReturn_) focusReturn_ = std::make_unique<WindowFocusReturn>();
    // So does a sheet, card or page that goes inside a window.
    if (!inWindowFocusReturn_) inWindowFocusReturn_ = std::make_unique<InWindowFocusReturn>();
}

void AppDelegate::didFinishLaunching() {
    QTimer::singleShot(0, this, [this] { presenter_.checkAtLaunch(); });
}

void AppDelegate::listenForQuitRequests() {
    if (listening_) return;
    listening_ = true;
    signals_ = std::make_unique<QuitSignalSource>();
    connect(signals_.get(), &QuitSignalSource::received, this, [this](int signalNumber) {
        qCInfo(Log::app()) << "收到退出信号" << signalNumber;
        requestQuit();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The desktop's logout: quitting still waits for the tunnel to be down.
        // Asked on the next turn: the session manager's request is no place to end the loop.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
            QTimer::singleShot(0, this, [this] { requestQuit(); });
        });
    }
}

void AppDelegate::adoptMainWindow(MainWindow& window) {
    chrome_->attach(&window);
    connect(&window, &MainWindow::closeRequested, this, &AppDelegate::mainWindowCloseRequested,
            Qt::UniqueConnection);
}

QuitCoordinator::Reply AppDelegate::requestQuit() { return coordinator_->requestQuit(); }

void AppDelegate::reopen() {
    // The desktop does not raise our window on a reopen itself: always bring it forward.
    presenter_.show();
}

void AppDelegate::mainWindowCloseRequested() {
    // A confirmed quit closes the windows on its way out (Qt asks them first): let it through.
    if (coordinator_->isConfirmed()) {
        requestQuit();
        return;
    }
    if (closeHandler_) {
        closeHandler_();
        return;
    }
    if (hasTray()) {
        if (QWidget* window = chrome_->window()) window->hide();
        return;
    }
    requestQuit();
}

}  // namespace qiv
