#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Account/UserProfile.h"
#include "ShellFeature/Presenter/MainWindowPresenter.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/State/TrayStatus.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNFeature/Model/VPNModelHooks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qiv {

class AuthorizationGuideWindowPresenter;
class UserNotificationPoster;
class VPNConnectionRouter;
class VPNHomeModel;

// Joins the one VPN model to the shell: the model's hooks (pages, attention,
// whether the user is typing; given to the model when it is built, see
// withShellHooks), the events of the application and its windows,
// the VPN pages of the page builder, the tray's status, the sidebar's account
// card, and at quit the end of a connect still in progress. Built and wired
// once by the composition root; lives for the process. Main thread. The
// model, the poster and the sleeper must outlive it; the shell is held weakly.
class VPNShellBridge : public QObject {
    Q_OBJECT

public:
    // The VPN page for (model, frame, stacked).
    using PageMaker = std::function<QWidget*(VPNHomeModel&, DesignFrame, bool stacked)>;
    // The VPN feature's page, the default maker.
    static QWidget* makePage(VPNHomeModel& model, DesignFrame frame, bool stacked);

    // How long the quit waits for a cancelled connect to wind down.
    static constexpr std::chrono::milliseconds terminationWait{1000};

    VPNShellBridge(VPNHomeModel& model, UserNotificationPoster& notifier, ShellState* shell, Sleeper& sleeper,
                   QObject* parent = nullptr);
    ~VPNShellBridge() override;

    VPNHomeModel& model() const { return model_; }
    // The shell's connection commands on the model; wire() installs it in the shell.
    VPNConnectionRouter& router() const { return *router_; }
    ShellState* shell() const { return shell_; }
    // Set by the scenes when they are shown; none before.
    MainWindowPresenter* presenter() const { return presenter_; }
    // The guide's own window; none before wire().
    AuthorizationGuideWindowPresenter* guideWindow() const { return guideWindow_.get(); }
    void setPresenter(MainWindowPresenter* presenter) { presenter_ = presenter; }
    void setPageMaker(PageMaker maker) { pageMaker_ = std::move(maker); }

    // Whether the sidebar card may show the model's profile; the account
    // bridge replaces it. Always true at first.
    std::function<bool()> isAccountReady = [] { return true; };

    // `hooks` with what the shell answers: the pages and the attention go to
    // the bridge that `bridge` returns at the time of the call (none: nothing
    // happens; the model is built before its bridge), whether the application
    // is active and the user typing come from the application.
    static VPNModelHooks withShellHooks(VPNModelHooks hooks, std::function<VPNShellBridge*()> bridge);

    // Once, right after construction.
    void wire();
    // The VPN destination (its current page kept when it is already selected), then the window.
    void showVPN();
    // The VPN destination with no frame (M01) or one of its pages; nothing else.
    // A VPN page's stacking follows the shell's two-column rule while it is shown.
    ShellPageBuilder pageBuilder() const;
    // The frames the VPN page serves; none stands for M01.
    static std::optional<DesignFrame> servedFrame(SidebarDestination destination, std::optional<DesignFrame> frame);

    TrayStatus trayStatus() const { return trayStatus_; }

    // At quit: cancels a connect in progress and waits until the model is
    // idle, for at most terminationWait on the sleeper. Returns at once when
    // nothing was cancelled. Never throws.
    QCoro::Task<void> stopConnectingForTermination();

    // Whether `focus` is editable text (the user may be typing into it).
    static bool isTyping(const QWidget* focus);

Q_SIGNALS:
    // The tray's status changed (consecutive equal values are dropped).
    void trayStatusChanged(TrayStatus status);

private:
    void modelChanged();
    void profileMaybeChanged();

    VPNHomeModel& model_;
    UserNotificationPoster& notifier_;
    QPointer<ShellState> shell_;
    Sleeper& sleeper_;
    VPNConnectionRouter* router_;
    MainWindowPresenter* presenter_ = nullptr;
    PageMaker pageMaker_ = &VPNShellBridge::makePage;
    std::unique_ptr<AuthorizationGuideWindowPresenter> guideWindow_;
    TrayStatus trayStatus_ = TrayStatus::Disconnected;
    bool wired_ = false;
    bool profileSeen_ = false;
    std::optional<UserProfile> lastProfile_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
