#pragma once

#include "CoreKit/Async/LifetimeGuard.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNFeature/Model/VPNModelHooks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace qiv {

class AccountSession;
class SessionConnectionGate;
class VPNShellBridge;
class VPNNotifying;

// Joins the account session to the VPN model, the shell and the notification
// poster, and offers the account pages and the session gate to the shell.
// Built, wired and started once by the composition root; lives for the
// process. Main thread. The session, the gate, the VPN bridge and the
// notifier must outlive it; the shell is held weakly.
class AccountShellBridge : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<void>()>;
    // The full-window gate over the session; `continueBrowsing` folds it and shows the browser.
    using GateMaker = std::function<QWidget*(AccountSession&, std::function<void()> continueBrowsing)>;
    // The session gate of the account feature, the default maker. Its login
    // button does nothing until the login window exists.
    static QWidget* makeGate(AccountSession& session, std::function<void()> continueBrowsing);
    // The account page for a frame (none: the profile page); none until the account pages exist.
    using AccountPageMaker = std::function<QWidget*(std::optional<DesignFrame>)>;

    // What the page builder shows for a destination and page.
    enum class Page { None, Gate, Account };
    static Page decide(bool coversWholeContent, bool isSignedIn, SidebarDestination destination,
                       std::optional<DesignFrame> frame);

    AccountShellBridge(AccountSession& session, SessionConnectionGate& connectionGate, ShellState* shell,
                       VPNShellBridge& vpn, QString appVersion, Operation consentSync, QObject* parent = nullptr);
    ~AccountShellBridge() override;

    AccountSession& session() const { return session_; }
    SessionConnectionGate& connectionGate() const { return connectionGate_; }
    const QString& appVersion() const { return appVersion_; }
    void setGateMaker(GateMaker maker) { gateMaker_ = std::move(maker); }
    void setAccountPageMaker(AccountPageMaker maker) { accountPageMaker_ = std::move(maker); }

    // Once, right after construction; `notifier` none drops the session's notifications.
    void wire(VPNNotifying* notifier);
    // `hooks` with what the account answers: connection commands are
    // permitted while the bridge that `bridge` returns at the time of the call
    // is not wired yet (or there is none: the model is built before it), and
    // then while its session allows them.
    static VPNModelHooks withAccountHooks(VPNModelHooks hooks, std::function<AccountShellBridge*()> bridge);
    // One task: `backgroundTasks`, then the session's start (once per process).
    void start(Operation backgroundTasks);
    ShellPageBuilder pageBuilder() const;
    // The gate's "continue browsing": the gate folded, the browser selected.
    void continueBrowsing();

private:
    void sessionChanged();

    AccountSession& session_;
    SessionConnectionGate& connectionGate_;
    QPointer<ShellState> shell_;
    VPNShellBridge& vpn_;
    QString appVersion_;
    Operation consentSync_;
    GateMaker gateMaker_ = &AccountShellBridge::makeGate;
    AccountPageMaker accountPageMaker_;
    std::optional<std::pair<bool, bool>> workingAndTerminating_;
    bool wired_ = false;
    bool started_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
