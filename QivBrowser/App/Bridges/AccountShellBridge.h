#pragma once

#include "AccountFeature/Login/LoginModel.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"
#include "ShellFeature/State/ShellState.h"
#include "ShellFeature/Views/Content/ShellPageBuilder.h"
#include "VPNFeature/Model/VPNModelHooks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace qiv {

class AccountCenter;
class AccountSession;
class LoginWindowPresenter;
class SessionConnectionGate;
class VPNShellBridge;
class VPNNotifying;

// Joins the account session to the VPN model, the shell and the notification
// poster, offers the account pages and the session gate to the shell, and owns
// the login window with its model and legal links. Built, wired and started
// once by the composition root; lives for the process. Main thread. The
// session, the gate, the VPN bridge and the notifier must outlive it; the
// shell is held weakly.
class AccountShellBridge : public QObject {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<void>()>;
    // The full-window gate over the session; `continueBrowsing` folds it and shows the browser.
    using GateMaker = std::function<QWidget*(AccountSession&, std::function<void()> continueBrowsing)>;
    // The links of the login window's agreement row; none where the remote
    // configuration gives no address of an allowed scheme.
    struct LegalURLs {
        std::optional<QUrl> terms;
        std::optional<QUrl> privacy;
        bool operator==(const LegalURLs&) const = default;
    };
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
    // Replaces the account feature's session gate (a test's stand-in).
    void setGateMaker(GateMaker maker) { gateMaker_ = std::move(maker); }
    // The session gate of the account feature; its login button opens the
    // login window in the recovery it shows.
    QWidget* makeGate(std::function<void()> continueBrowsing);
    void setAccountPageMaker(AccountPageMaker maker) { accountPageMaker_ = std::move(maker); }
    // The account centre whose dialogs lie over every account page the builder
    // makes; it must outlive the bridge and its pages.
    void setAccountCenter(AccountCenter* center) { accountCenter_ = center; }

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

    // A fresh login model for `context` (on the reset form when asked) in the
    // login window, and the legal links loaded again. After a sign-in the
    // window closes, the sidebar selects the account and the session shows
    // the model's text. While a sign-in of the model held runs, the window
    // shows that model again instead.
    void openLogin(LoginModel::Context context, bool startInReset);
    // What the account centre calls to open the login window; holds the bridge weakly.
    std::function<void(LoginModel::Context, bool)> loginOpener();
    // The login model, made for the session's state when there is none yet
    // (the recovery it is in, else a switch of account); no window is shown.
    LoginModel& ensureLoginModel();
    // None until the login window was first opened (or a model was ensured).
    LoginModel* loginModel() const { return loginModel_; }
    const LegalURLs& legalURLs() const { return legalURLs_; }
    // Reads both links from the remote configuration held now and publishes them at once.
    QCoro::Task<void> loadLegalURLs();
    LoginWindowPresenter& loginWindow() const { return *loginWindow_; }
    // Hands a legal document's address to the system's opener.
    void openLegalURL(const QUrl& url);
    // The system's opener; a test puts its own here.
    std::function<bool(const QUrl&)> openURL;

Q_SIGNALS:
    void loginModelChanged();
    void legalURLsChanged();

private:
    void sessionChanged();
    void followGate();
    LoginModel* makeLoginModel(LoginModel::Context context);
    void publish(LoginModel* model);
    void authenticated(const QString& message);

    AccountSession& session_;
    SessionConnectionGate& connectionGate_;
    QPointer<ShellState> shell_;
    VPNShellBridge& vpn_;
    QString appVersion_;
    Operation consentSync_;
    GateMaker gateMaker_;
    LoginWindowPresenter* loginWindow_;
    LoginModel* loginModel_ = nullptr;
    LegalURLs legalURLs_;
    AccountPageMaker accountPageMaker_;
    AccountCenter* accountCenter_ = nullptr;
    std::optional<std::pair<bool, bool>> workingAndTerminating_;
    // Whether the session covers the whole content and is signed in, as the shown page was chosen.
    std::optional<std::pair<bool, bool>> gateFlags_;
    bool wired_ = false;
    bool started_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
