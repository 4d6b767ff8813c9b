#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Session/AccountSession.h"
#include "AccountFeature/Views/Kit/AccountButton.h"
#include "AccountFeature/Views/Kit/AccountConfirmDialog.h"
#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "AccountFeature/Views/Kit/AccountTextField.h"
#include "AccountFeature/Views/Login/LoginWindowView.h"
#include "AccountFeature/Views/Modal/AccountModalOverlay.h"
#include "AccountFeature/Views/Modal/BindEmailModal.h"
#include "AccountFeature/Views/Pages/AccountPageView.h"
#include "AccountFeature/Views/SessionGateView.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "QivBrowser/App/Bridges/AccountShellBridge.h"
#include "QivBrowser/App/Bridges/LoginWindowPresenter.h"
#include "QivBrowser/App/Bridges/LoginWindowRoot.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

struct LoginEndToEndApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// The whole container against the development backend, its keyring under an
// identifier of its own: a device signed in at launch, then revoked by the
// backend's fault, so the gate asks for an e-mail login in the login window.
struct AppContainerLoginEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TemporaryFolder folder;
    InMemoryKeyValueStore settings;
    LoginEndToEndApprovedProgram programControl;
    std::unique_ptr<AppContainer> container;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    AppContainerLoginEndToEnd() {
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        static int count = 0;
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.login." + std::to_string(::getpid()) + "." + std::to_string(++count);
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        container =
            std::make_unique<AppContainer>(settings, bundle,
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = scriptedBrowserEngine(),
                                                                 .memoryPressure = &test::SilentMemoryPressure::make});
        container->account().openURL = [](const QUrl&) { return true; };
    }
    ~AppContainerLoginEndToEnd() override {
        if (QWidget* window = container->account().loginWindow().window()) window->hide();
        runTask(container->stopBackgroundWork());
        container.reset();
        for (int step = 0; step < 20; ++step) {
            clock.advance(5s);
            QCoreApplication::processEvents();
        }
        qputenv("XDG_DATA_HOME", savedDataHome);
    }

    AccountSession& session() const { return container->session(); }
    LoginWindowView* view() const {
        auto* root = qobject_cast<LoginWindowRoot*>(container->account().loginWindow().content());
        return root ? root->view() : nullptr;
    }

    // Signed in at launch, then this computer revoked: the gate's recovery.
    void revoked() {
        ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
        backend->addFault(*devbackend::Fault::parse("getMe=code:2008,times:1"));
        runTask(session().refreshProfile());
        ASSERT_TRUE(spinUntil([&] {
            const auto* recovery = std::get_if<AccountSession::Recovery>(&session().state().phase);
            return recovery && recovery->reason == SessionRecoveryReason::DeviceRevoked;
        }));
    }

    // The gate's login button, as a user clicks it.
    void openFromTheGate() {
        std::unique_ptr<QWidget> page(container->pageBuilder()(SidebarDestination::VPN, std::nullopt));
        auto* gate = qobject_cast<SessionGateView*>(page.get());
        ASSERT_NE(gate, nullptr);
        page->resize(1000, 700);
        page->show();
        ASSERT_TRUE(gate->loginButton()->isVisible());
        QTest::mouseClick(gate->loginButton(), Qt::LeftButton);
        ASSERT_NE(view(), nullptr);
        QWidget* window = container->account().loginWindow().window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, qiv::test::patienceMs));
    }

    static void type(AccountTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(field->lineEdit(), text);
    }

    // Accepts the agreement once asked, then waits for the model to settle.
    void submitAndAnswer(AccountButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settleLogin();
        if (AccountConfirmDialog* prompt = view()->promptDialog()) {
            QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
            settleLogin();
        }
        ASSERT_EQ(view()->promptDialog(), nullptr);
    }

    // The task a click started has run to its end (the backend answers on its own thread).
    void settleLogin() {
        spinUntil([] { return false; }, 50ms);
        ASSERT_TRUE(spinUntil([&] { return !loginBusy(); }));
    }

    std::string loginNotice() const {
        const auto& notice = container->account().loginModel()->state().notice;
        return notice ? notice->text.toStdString() : std::string("none");
    }

    // The code the backend last mailed to `email`, read from its mail route.
    QString mailedCodeFromRoute(const QString& email) {
        TimerSleeper timer;
        NetworkAccessTransport network(timer);
        HTTPRequest request;
        request.method = "GET";
        request.url = QUrl(QString::fromStdString(backend.baseURL() + "/_admin/mail"));
        const std::string body = runTask(network.send(std::move(request))).body;
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value(email).toString();
    }

    // The account page for `frame`, shown with the container's dialogs over it.
    std::unique_ptr<AccountPageView> showAccountPage(std::optional<DesignFrame> frame) {
        std::unique_ptr<AccountPageView> page(
            qobject_cast<AccountPageView*>(container->pageBuilder()(SidebarDestination::Me, frame)));
        if (!page) return page;
        page->resize(1100, 760);
        page->show();
        return page;
    }

    static AccountModalOverlay* dialogs(AccountPageView& page) {
        return qobject_cast<AccountModalOverlay*>(page.overlay());
    }

    // Binds `email` from the security page's e-mail row through the dialog, with the mailed code.
    void bindFromTheSecurityPage(const QString& email, const QString& password) {
        std::unique_ptr<AccountPageView> page = showAccountPage(DesignFrame::M29);
        ASSERT_TRUE(page);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
        auto* start = page->findChild<QAbstractButton*>(QStringLiteral("security-email-trailing"));
        ASSERT_NE(start, nullptr);
        QTest::mouseClick(start, Qt::LeftButton);
        BindEmailModal* modal = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            modal = dialogs(*page) ? dialogs(*page)->bindEmailModal() : nullptr;
            return modal && modal->codeField()->isVisible();
        }));
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), qiv::test::patienceMs));
        // A click puts the keyboard into the field under it.
        spinUntil([] { return false; }, 50ms);
        QLineEdit* emailEdit = modal->emailField()->lineEdit();
        QTest::mouseClick(page->windowHandle(), Qt::LeftButton, {},
                          emailEdit->mapTo(page.get(), emailEdit->rect().center()));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->focusWidget(), emailEdit)
            << (page->focusWidget() ? page->focusWidget()->metaObject()->className() : "none");
        type(modal->emailField(), email);
        type(modal->passwordField(), password);
        type(modal->confirmPasswordField(), password);
        QTest::mouseClick(modal->sendCodeLink(), Qt::LeftButton);
        QString code;
        ASSERT_TRUE(spinUntil([&] {
            code = mailedCodeFromRoute(email);
            return !code.isEmpty();
        }));
        EXPECT_EQ(code.size(), 6);
        type(modal->codeField(), code);
        showAndGrab(*page, QStringLiteral("security-bind-email-e2e-filled"));
        QTest::mouseClick(modal->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] {
            const auto profile = session().profile();
            return profile && profile->emailBound;
        }));
        ASSERT_TRUE(spinUntil([&] { return dialogs(*page) && !dialogs(*page)->isCovering(); }));
        EXPECT_EQ(session().profile()->email, email.toStdString());
        EXPECT_EQ(container->accountCenter().dialogs().state().toast,
                  QStringLiteral("绑定成功，换电脑后可用该邮箱找回账号"));
        // The row reads the bound state once the page renders again.
        ASSERT_TRUE(spinUntil(
            [&] { return page->findChild<QAbstractButton*>(QStringLiteral("security-email-trailing")) == nullptr; }));
        showAndGrab(*page, QStringLiteral("security-bind-email-e2e-bound"));
    }

    bool loginBusy() const {
        LoginModel* model = container->account().loginModel();
        return !model || model->state().isSubmitting || model->state().isSendingCode || session().state().isWorking;
    }
};

TEST_F(AppContainerLoginEndToEnd, TheGatesLoginSignsInAsASeededAccountAfterAWrongPassword) {
    revoked();
    openFromTheGate();
    LoginWindowView* v = view();
    EXPECT_EQ(v->titleLabel()->text(), QStringLiteral("本机已下线"));
    EXPECT_EQ(v->submitButton()->text(), QStringLiteral("邮箱登录"));

    type(v->emailField(), QStringLiteral("demo@qiv.example"));
    type(v->passwordField(), QStringLiteral("WrongPass123"));
    submitAndAnswer(v->submitButton());
    ASSERT_TRUE(v->passwordField()->errorLabel()->isVisible()) << loginNotice();
    EXPECT_EQ(v->passwordField()->errorLabel()->text(), QStringLiteral("邮箱或密码错误"));
    EXPECT_TRUE(v->passwordField()->lineEdit()->text().isEmpty());
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_FALSE(
        showAndGrab(*container->account().loginWindow().window(), QStringLiteral("app-login-window-wrong-password"))
            .isNull());

    type(v->passwordField(), QStringLiteral("Qiv2024demo"));
    submitAndAnswer(v->submitButton());
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    EXPECT_EQ(session().profile()->uid, "u-demo");
    EXPECT_FALSE(container->account().loginWindow().window()->isVisible());
    EXPECT_EQ(container->shell().state().selection, SidebarDestination::Me);
    EXPECT_EQ(session().state().toast, QStringLiteral("登录成功"));
    // The configured legal links reached the window.
    EXPECT_EQ(container->account().legalURLs().terms, QUrl(QStringLiteral("https://www.qiv.example/legal/terms")));
}

TEST_F(AppContainerLoginEndToEnd, AResetUsesTheMailedCode) {
    revoked();
    openFromTheGate();
    LoginWindowView* v = view();
    QTest::mouseClick(v->forgotLink(), Qt::LeftButton);
    ASSERT_TRUE(v->resetForm()->isVisible());
    type(v->resetEmailField(), QStringLiteral("demo@qiv.example"));
    // The form has laid itself out.
    spinUntil([] { return false; }, 50ms);
    ASSERT_GT(v->sendCodeLink()->width(), 0);
    QTest::mouseClick(v->sendCodeLink(), Qt::LeftButton);
    spinUntil([] { return false; }, 50ms);
    ASSERT_TRUE(spinUntil([&] { return !container->account().loginModel()->state().isSendingCode; }));
    ASSERT_TRUE(backend->mailedCode("demo@qiv.example").has_value()) << loginNotice();
    EXPECT_TRUE(v->sendCodeLink()->text().startsWith(QStringLiteral("重新发送（")));
    type(v->codeField(), QString::fromStdString(*backend->mailedCode("demo@qiv.example")));
    type(v->newPasswordField(), QStringLiteral("NewDemo2025"));
    type(v->confirmPasswordField(), QStringLiteral("NewDemo2025"));
    submitAndAnswer(v->resetSubmitButton());
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    EXPECT_EQ(session().profile()->uid, "u-demo");
    EXPECT_EQ(session().state().toast, QStringLiteral("密码已重置，已登录"));
    EXPECT_FALSE(container->account().loginWindow().window()->isVisible());
}

TEST_F(AppContainerLoginEndToEnd, ClosingTheWindowEmptiesItsSecretFields) {
    revoked();
    openFromTheGate();
    LoginWindowView* v = view();
    type(v->emailField(), QStringLiteral("demo@qiv.example"));
    type(v->passwordField(), QStringLiteral("Qiv2024demo"));
    QTest::mouseClick(v->forgotLink(), Qt::LeftButton);
    type(v->codeField(), QStringLiteral("123456"));
    type(v->newPasswordField(), QStringLiteral("NewDemo2025"));
    type(v->confirmPasswordField(), QStringLiteral("NewDemo2025"));
    LoginModel* model = container->account().loginModel();
    container->account().loginWindow().window()->close();
    EXPECT_FALSE(container->account().loginWindow().window()->isVisible());
    EXPECT_EQ(container->account().loginModel(), model);
    for (AccountTextField* field :
         {v->passwordField(), v->codeField(), v->newPasswordField(), v->confirmPasswordField()}) {
        EXPECT_TRUE(field->lineEdit()->text().isEmpty()) << field->lineEdit()->placeholderText().toStdString();
    }
    EXPECT_TRUE(model->state().password.isEmpty());
    EXPECT_TRUE(model->state().confirmPassword.isEmpty());
    EXPECT_EQ(model->state().email, QStringLiteral("demo@qiv.example"));
}

TEST_F(AppContainerLoginEndToEnd, TheAccountPagesAnswerTheirFramesWhileSignedIn) {
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    const ShellPageBuilder build = container->pageBuilder();
    const std::pair<std::optional<DesignFrame>, bool> rows[] = {
        {std::nullopt, true},     {DesignFrame::M21, true},  {DesignFrame::M28, true},
        {DesignFrame::M29, true}, {DesignFrame::M22, false}, {DesignFrame::M10, false},
    };
    for (const auto& [frame, account] : rows) {
        std::unique_ptr<QWidget> page(build(SidebarDestination::Me, frame));
        EXPECT_EQ(qobject_cast<AccountPageView*>(page.get()) != nullptr, account) << (frame ? int(*frame) : -1);
    }
    // Copying the ID from the profile page puts it on the clipboard.
    std::unique_ptr<QWidget> page(build(SidebarDestination::Me, std::nullopt));
    page->resize(1000, 720);
    page->show();
    auto* copy = page->findChild<QAbstractButton*>(QStringLiteral("profile-copy-id"));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    const auto profile = session().profile();
    ASSERT_TRUE(profile && profile->displayId);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(*profile->displayId));
    EXPECT_EQ(session().state().toast, QStringLiteral("Qiv ID 已复制"));
    page.reset();

    // Signed out to the gate, the same frame gives no account page.
    revoked();
    std::unique_ptr<QWidget> gated(build(SidebarDestination::Me, std::nullopt));
    EXPECT_EQ(qobject_cast<AccountPageView*>(gated.get()), nullptr);
}

TEST_F(AppContainerLoginEndToEnd, SigningOutAnotherDeviceFromTheDevicesPage) {
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    const std::string uid = session().profile()->uid;
    backend->signInDevice("device-other-e2e", Bytes(32, 7), uid);
    std::unique_ptr<QWidget> page(container->pageBuilder()(SidebarDestination::Me, DesignFrame::M28));
    page->resize(1000, 720);
    page->show();
    AccountCenter& center = container->accountCenter();
    const AccountDialogModel::State& dialogs = center.dialogs().state();
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::processEvents();
        return page->findChild<QWidget*>(QStringLiteral("device-row-device-other-e2e")) != nullptr;
    }));
    QWidget* row = page->findChild<QWidget*>(QStringLiteral("device-row-device-other-e2e"));
    auto* kick = row->findChild<QAbstractButton*>(QStringLiteral("device-kick"));
    ASSERT_NE(kick, nullptr);
    QTest::mouseClick(kick, Qt::LeftButton);
    ASSERT_TRUE(dialogs.modal && dialogs.modal->device);
    // What the confirmation dialog's confirm button starts.
    runTask(center.devices().kick(*dialogs.modal->device));
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::processEvents();
        return page->findChild<QWidget*>(QStringLiteral("device-row-device-other-e2e")) == nullptr;
    }));
    EXPECT_EQ(dialogs.toast, QStringLiteral("已下线该设备"));
    showAndGrab(*page, QStringLiteral("devices-after-sign-out-e2e"));
}

TEST_F(AppContainerLoginEndToEnd, BindingAnEmailFromTheSecurityPageWithTheMailedCode) {
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    ASSERT_FALSE(session().profile()->emailBound);
    bindFromTheSecurityPage(QStringLiteral("bind-e2e@qiv.example"), QStringLiteral("BindE2e2025"));
}

TEST_F(AppContainerLoginEndToEnd, LoggingOutThenSigningInAgainThroughTheLoginWindow) {
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); }));
    const std::string uid = session().profile()->uid;
    // Only an account with an e-mail may log out; bound the way a user binds it.
    bindFromTheSecurityPage(QStringLiteral("again-e2e@qiv.example"), QStringLiteral("Again2025ok"));

    {
        std::unique_ptr<AccountPageView> page = showAccountPage(std::nullopt);
        ASSERT_TRUE(page);
        auto* logout = page->findChild<QAbstractButton*>(QStringLiteral("profile-logout"));
        ASSERT_NE(logout, nullptr);
        QTest::mouseClick(logout, Qt::LeftButton);
        AccountConfirmDialog* confirm = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            confirm = dialogs(*page) ? dialogs(*page)->confirmDialog() : nullptr;
            return confirm != nullptr;
        }));
        showAndGrab(*page, QStringLiteral("profile-logout-confirm-e2e"));
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !session().isSignedIn() && !session().state().isWorking; }));
    }
    // Signed out, the same destination gives no account page.
    std::unique_ptr<QWidget> gated(container->pageBuilder()(SidebarDestination::Me, std::nullopt));
    EXPECT_EQ(qobject_cast<AccountPageView*>(gated.get()), nullptr);
    gated.reset();

    openFromTheGate();
    LoginWindowView* v = view();
    ASSERT_NE(v, nullptr);
    type(v->emailField(), QStringLiteral("again-e2e@qiv.example"));
    type(v->passwordField(), QStringLiteral("Again2025ok"));
    submitAndAnswer(v->submitButton());
    ASSERT_TRUE(spinUntil([&] { return session().isSignedIn(); })) << loginNotice();
    EXPECT_EQ(session().profile()->uid, uid);
    EXPECT_TRUE(session().profile()->emailBound);
    EXPECT_FALSE(container->account().loginWindow().window()->isVisible());
    std::unique_ptr<AccountPageView> again = showAccountPage(std::nullopt);
    ASSERT_TRUE(again);
    showAndGrab(*again, QStringLiteral("profile-signed-in-again-e2e"));
}

}  // namespace
}  // namespace qiv::test
