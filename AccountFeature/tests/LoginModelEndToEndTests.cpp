#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionEndToEndFixture.h"
#include "CoreKit/Hex.h"
#include "CoreKit/KeychainStore.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Model = LoginModel;

// The items the data stack keeps in the keyring; removed after each test.
const char* const loginEndToEndKeys[] = {
    "session.v2",
    "session.recovery.v1",
    "session.pending-deletion.v1",
    "session.deletion-notice.v1",
    "session.recovery-notice.v1",
    "session.ever-signed-in.v1",
    "device.identity.v2",
    "consent.upload.v1",
    "consent.data-sharing.v2",
};

// The login window's model over a real account session: the data stack, the
// real transport and the development backend, the session and device
// identity kept in a keyring of the test's own (scripts/test provides a
// throw-away one). Typed secrets are never printed: only their emptiness is.
struct LoginModelEndToEnd : test::AccountSessionEndToEnd {
    LoginModelEndToEnd()
        : AccountSessionEndToEnd(
              std::make_unique<KeychainStore>("com.veltrasso.client.tests.login." + Hex::random(8))) {}

    std::unique_ptr<Model> model;
    std::vector<std::pair<std::string, QString>> authenticated;

    void SetUp() override {
        try {
            secure.get("availability");
        } catch (const SecureStoreError& error) {
            FAIL() << "The Secret Service is not reachable (" << error.what()
                   << "). Run the tests through scripts/test, which starts a private, unlocked keyring.";
        }
    }
    void TearDown() override {
        model.reset();
        for (const char* key : loginEndToEndKeys) {
            try {
                secure.remove(key);
            } catch (const SecureStoreError&) {
                // Left for the throw-away keyring to take with it.
            }
        }
    }

    // The context the account bridge derives from the session.
    Model& open(bool vpnConnected = false) {
        const auto profile = session->profile();
        model = std::make_unique<Model>(Model::SwitchAccount{profile && profile->emailBound, vpnConnected},
                                        session->services(), *session);
        model->onAuthenticated = [this](const UserProfile& p, const QString& text) {
            authenticated.emplace_back(p.uid, text);
        };
        return *model;
    }

    // One of the backend's admin routes (no authentication).
    HTTPReply admin(std::string method, std::string path, std::optional<std::string> body = std::nullopt) {
        HTTPRequest request;
        request.method = std::move(method);
        request.url = QUrl(QString::fromStdString(backend.baseURL() + "/_admin" + path));
        request.body = std::move(body);
        return runTask(network.send(std::move(request)));
    }
    // The code the backend "mailed" to the address, read from its mail route.
    QString mailedCode(const QString& email) {
        const HTTPReply reply = admin("GET", "/mail");
        const QJsonObject mail = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
        return mail.value(email).toString();
    }
    bool logMentions(const std::string& text) { return backend.joinedLog().find(text) != std::string::npos; }
};

TEST_F(LoginModelEndToEnd, SignsInAsASeededAccount) {
    const std::string device = started();
    Model& m = open();
    m.setEmail(QStringLiteral("demo@qiv.example"));
    m.setPassword(QStringLiteral("Qiv2024demo"));
    runTask(m.submit(false, false));
    ASSERT_EQ(m.state().prompt, (Model::Prompt{.kind = Model::Prompt::Kind::AgreementRequired}));
    runTask(m.confirmPrompt());
    // The device's own account has no e-mail: it could not be recovered.
    ASSERT_EQ(m.state().prompt, (Model::Prompt{.kind = Model::Prompt::Kind::SwitchAccount,
                                               .body = AccountStrings::switchAccountWarning()}));
    EXPECT_EQ(session->profile()->uid, device);
    runTask(m.confirmPrompt());

    EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-demo", "登录成功"}}));
    EXPECT_EQ(session->profile()->uid, "u-demo");
    EXPECT_EQ(storedAccount(), "u-demo");
    EXPECT_TRUE(m.state().password.isEmpty());
    EXPECT_FALSE(m.state().isSubmitting);
    EXPECT_FALSE(logMentions("Qiv2024demo"));
}

TEST_F(LoginModelEndToEnd, AWrongPasswordIsEmptiedAndSaidSo) {
    const std::string device = started();
    Model& m = open();
    m.setAgreementAccepted(true);
    m.setEmail(QStringLiteral("demo@qiv.example"));
    m.setPassword(QStringLiteral("Wrong2024x"));
    runTask(m.submit(false, true));

    EXPECT_EQ(m.state().passwordError, QStringLiteral("邮箱或密码错误"));
    EXPECT_TRUE(m.state().password.isEmpty());
    EXPECT_EQ(m.state().email, QStringLiteral("demo@qiv.example"));
    EXPECT_TRUE(authenticated.empty());
    EXPECT_EQ(session->profile()->uid, device);
    EXPECT_EQ(storedAccount(), device);
    EXPECT_FALSE(logMentions("Wrong2024x"));
}

TEST_F(LoginModelEndToEnd, ARateLimitFromTheFaultRouteSetsTheWaitAndTheTitle) {
    started();
    ASSERT_EQ(admin("POST", "/faults", "login=ratelimit:30,times:1").status, 200);
    Model& m = open();
    m.setAgreementAccepted(true);
    m.setEmail(QStringLiteral("demo@qiv.example"));
    m.setPassword(QStringLiteral("Qiv2024demo"));
    runTask(m.submit(false, true));

    EXPECT_EQ(m.retryCountdown(clock.now()), 30);
    EXPECT_EQ(m.submitTitle(clock.now()), QStringLiteral("登录（30）"));
    EXPECT_EQ(m.state().passwordError, QStringLiteral("操作过于频繁，请 30 秒后再试"));
    EXPECT_FALSE(m.canSubmit(clock.now()));
    EXPECT_TRUE(authenticated.empty());

    // Once the wait is over the same login goes through.
    clock.advance(30s);
    EXPECT_EQ(m.submitTitle(clock.now()), QStringLiteral("登录"));
    runTask(m.submit(false, true));
    EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-demo", "登录成功"}}));
}

TEST_F(LoginModelEndToEnd, AResetWithTheMailedCodeSignsIn) {
    started();
    runTask(login("demo@qiv.example", "Qiv2024demo"));
    Model& m = open();  // signed in to an account with its e-mail bound: nothing to confirm
    m.startReset();
    m.setEmail(QStringLiteral("demo@qiv.example"));
    runTask(m.sendResetCode());
    EXPECT_EQ(m.state().notice, (Model::Notice{"如果该邮箱已绑定账号，验证码已发送", false}));
    EXPECT_EQ(m.sendCodeTitle(clock.now()), QStringLiteral("重新发送（60）"));

    const QString code = mailedCode(QStringLiteral("demo@qiv.example"));
    ASSERT_EQ(code.size(), 6);
    m.setCode(code);
    m.setNewPassword(QStringLiteral("Fresh2025pw"));
    m.setConfirmPassword(QStringLiteral("Fresh2025pw"));
    runTask(m.confirmReset());

    EXPECT_EQ(m.state().notice, std::nullopt);
    EXPECT_EQ(authenticated, (std::vector<std::pair<std::string, QString>>{{"u-demo", "密码已重置，已登录"}}));
    const auto& s = m.state();
    EXPECT_TRUE(s.code.isEmpty() && s.newPassword.isEmpty() && s.confirmPassword.isEmpty());
    EXPECT_EQ(storedAccount(), "u-demo");
    // The new password is the one that counts now.
    runTask(login("demo@qiv.example", "Fresh2025pw"));
    EXPECT_FALSE(logMentions(code.toStdString()));
    EXPECT_FALSE(logMentions("Fresh2025pw"));
}

// Switching from an account without an e-mail while the VPN is connected:
// the warning, directly followed by the VPN line; nothing is sent and the
// tunnel stays up until the user confirms.
void loginEndToEndExpectSwitchPrompt(LoginModelEndToEnd& t, bool reset) {
    const QString body = AccountStrings::switchAccountWarning() + QStringLiteral("登录其他账号将断开当前 VPN 连接。");
    const std::string device = t.started();
    t.vpn.status = VPNStatus::connected(t.clock.now());
    t.vpn.calls.clear();
    Model& m = t.open(true);
    m.setEmail(QStringLiteral("demo@qiv.example"));
    if (reset) {
        m.startReset();
        runTask(m.sendResetCode());
        m.setCode(t.mailedCode(QStringLiteral("demo@qiv.example")));
        m.setNewPassword(QStringLiteral("Fresh2025pw"));
        m.setConfirmPassword(QStringLiteral("Fresh2025pw"));
        runTask(m.confirmReset());
    } else {
        m.setAgreementAccepted(true);
        m.setPassword(QStringLiteral("Qiv2024demo"));
        runTask(m.submit(false, false));
    }
    ASSERT_TRUE(m.state().prompt);
    EXPECT_EQ(m.state().prompt->kind, Model::Prompt::Kind::SwitchAccount);
    EXPECT_EQ(m.state().prompt->body, body);
    EXPECT_EQ(t.requestsTo(reset ? "/app/v1/auth/password-reset/confirm" : "/app/v1/auth/login"), 0u);
    EXPECT_TRUE(t.vpn.calls.empty());
    EXPECT_EQ(t.session->profile()->uid, device);

    runTask(m.confirmPrompt());
    EXPECT_EQ(t.authenticated,
              (std::vector<std::pair<std::string, QString>>{{"u-demo", reset ? "密码已重置，已登录" : "登录成功"}}));
    EXPECT_EQ(t.vpn.calls, (std::vector<std::string>{"disconnectAndRemoveConfiguration", "currentStatus"}));
    EXPECT_EQ(t.session->profile()->uid, "u-demo");
    EXPECT_EQ(t.storedAccount(), "u-demo");
}

TEST_F(LoginModelEndToEnd, TheSwitchPromptWarnsBeforeTheLogin) {
    loginEndToEndExpectSwitchPrompt(*this, false);
}

TEST_F(LoginModelEndToEnd, TheSwitchPromptWarnsBeforeTheReset) {
    loginEndToEndExpectSwitchPrompt(*this, true);
}

}  // namespace
}  // namespace qiv
