#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "ShellFeature/State/TrayStatus.h"
#include "ShellFeature/Views/Tray/TrayPanelActions.h"
#include "ShellFeature/Views/Tray/TrayPanelView.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace qiv {

// The application's tray item. Qt never adopts a tray host that appears after
// its tray icon was made, so the icon is made only once a host is there (a
// StatusNotifier watcher with a host, or an XEmbed tray) or when waiting for
// one times out. The icon follows the status; a click opens the panel as a
// popup under the icon, or at the pointer where the tray does not say where
// the icon is. While the panel is shown its values are read again every
// second. Main thread.
class TrayItem : public QObject {
    Q_OBJECT

public:
    struct Options {
        // Whether a tray host is there now.
        std::function<bool()> hostExists;
        Sleeper* sleeper = nullptr;
        std::chrono::milliseconds poll{250};
        // How long to wait for a host before making the icon anyway.
        std::chrono::milliseconds hostTimeout{5000};
        // Whether a tray shows the icon now; empty: Qt's own answer.
        std::function<bool()> trayAvailable = {};
        // How often that is asked again once the icon is made: a tray host
        // may come (Qt docks the icon in an XEmbed tray that starts later) or go.
        std::chrono::milliseconds recheck{2000};
    };
    static constexpr std::chrono::seconds panelRefresh{1};

    // `content` gives the panel's values each time it is shown or refreshed.
    TrayItem(TrayPanelActions actions, std::function<TrayPanelView::Content()> content, Options options,
             QObject* parent = nullptr);
    ~TrayItem() override;

    // Starts waiting for a tray host.
    void start();
    void setStatus(TrayStatus status);

    // The tray icon, once made.
    QSystemTrayIcon* trayIcon() const { return icon_.get(); }
    // Whether the icon was made and a tray shows it; without one the
    // application must not stay alive behind a closed window.
    bool hasTray() const;
    TrayPanelView* panel() const { return panel_; }

    // Opens the panel at the icon, or at the pointer.
    void openPanel();
    // The panel's top-left corner for an icon's geometry (empty when unknown)
    // and the pointer, kept on the screen's available area.
    static QPoint panelPosition(QRect iconGeometry, QPoint pointer, QSize panel, QRect screen);

Q_SIGNALS:
    // The icon was made; whether a tray shows it.
    void trayDecided(bool hasTray);
    // Later, a tray came or went.
    void trayChanged(bool hasTray);

private:
    void makeIcon();
    bool trayAvailableNow() const;
    void refreshPanelWhileShown();
    // The actions as the panel runs them: a row or the node button closes it first.
    TrayPanelActions closingActions();

    TrayPanelActions actions_;
    std::function<TrayPanelView::Content()> content_;
    Options options_;
    TrayStatus status_ = TrayStatus::Disconnected;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool hasTray_ = false;
    QPointer<TrayPanelView> panel_;
    bool refreshing_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
