#include "AccountFeature/AccountCenterModel.h"
#include "AccountFeature/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionEndToEndFixture.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <memory>
#include <string>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::settle;
using Center = AccountCenterModel;
using ModalKind = AccountCenterModel::Modal::Kind;

// The account centre over a real account session: the data stack, the real
// transport and the development backend. Typed secrets are never printed.
struct AccountCenterEndToEnd : test::AccountSessionEndToEnd {
    std::unique_ptr<Center> model;

    ~AccountCenterEndToEnd() override {
        settle();
        clock.advance(120s);
        settle();
        model.reset();
    }

    Center& open() {
        model = std::make_unique<Center>(*session);
        model->now = [this] { return clock.now(); };
        return *model;
    }
    const Center::State& state() const { return model->state(); }

    // One of the backend's admin routes (no authentication).
    std::string accountCenterAdmin(std::string method, std::string path, std::optional<std::string> body = {}) {
        HTTPRequest request;
        request.method = std::move(method);
        request.url = QUrl(QString::fromStdString(backend.baseURL() + "/_admin" + path));
        request.body = std::move(body);
        return runTask(network.send(std::move(request))).body;
    }
    QString mailedCode(const QString& email) {
        const QJsonObject mail =
            QJsonDocument::fromJson(QByteArray::fromStdString(accountCenterAdmin("GET", "/mail"))).object();
        return mail.value(email).toString();
    }

    // Binds the address with the code the backend mailed.
    void bind(const QString& email, const QString& password) {
        runTask(model->startBindEmail());
        ASSERT_TRUE(state().bind.codeRequired);
        model->setBindEmailText(email);
        runTask(model->sendBindCode());
        ASSERT_TRUE(state().bind.codeSent);
        const QString code = mailedCode(email);
        ASSERT_EQ(code.size(), 6);
        model->setBindPassword(password);
        model->setBindConfirmPassword(password);
        model->setBindCode(code);
        runTask(model->submitBindEmail());
    }
};

TEST_F(AccountCenterEndToEnd, BindsAnEmailWithTheMailedCodeAndThenLogsOut) {
    const std::string uid = started();
    Center& m = open();
    // Without a bound e-mail the account cannot log out.
    m.requestLogout();
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::RequireBindEmail));
    runTask(m.logout());
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::RequireBindEmail));
    EXPECT_FALSE(state().toast);
    EXPECT_TRUE(session->isSignedIn());

    runTask(m.bindFromRequirement());
    bind(QStringLiteral("li.lei@qiv.example"), QStringLiteral("Leilei2024"));
    EXPECT_EQ(state().toast, AccountStrings::bindSucceeded());
    EXPECT_FALSE(state().modal);
    EXPECT_TRUE(state().bind.password.isEmpty());
    ASSERT_TRUE(session->profile());
    EXPECT_EQ(session->profile()->uid, uid);
    EXPECT_TRUE(session->profile()->emailBound);
    EXPECT_EQ(backend.joinedLog().find("Leilei2024"), std::string::npos);

    m.consumeToast();
    m.requestLogout();
    ASSERT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmLogout));
    runTask(m.logout());
    settle();
    EXPECT_FALSE(state().blockingMessage);
    EXPECT_FALSE(state().toast);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(storedAccount(), std::nullopt);
}

TEST_F(AccountCenterEndToEnd, ChangesThePasswordAndSignsInWithTheNewOne) {
    const std::string uid = started();
    Center& m = open();
    bind(QStringLiteral("han.mei@qiv.example"), QStringLiteral("Hanmei2024"));
    ASSERT_TRUE(session->profile()->emailBound);

    m.startChangePassword();
    m.setOldPassword(QStringLiteral("Wrong2024x"));
    m.setNewPassword(QStringLiteral("Hanmei2025"));
    m.setConfirmNewPassword(QStringLiteral("Hanmei2025"));
    runTask(m.submitChangePassword());
    EXPECT_EQ(state().password.oldPasswordError, AccountStrings::changePasswordIncorrect());
    m.setOldPassword(QStringLiteral("Hanmei2024"));
    runTask(m.submitChangePassword());
    EXPECT_EQ(state().toast, AccountStrings::changePasswordSucceeded());
    EXPECT_FALSE(state().modal);
    EXPECT_TRUE(state().password.newPassword.isEmpty());

    EXPECT_THROW(runTask(login("han.mei@qiv.example", "Hanmei2024")), DomainError);
    const UserProfile again = runTask(login("han.mei@qiv.example", "Hanmei2025"));
    EXPECT_EQ(again.uid, uid);
    EXPECT_EQ(session->profile()->uid, uid);
}

TEST_F(AccountCenterEndToEnd, ListsTwoDevicesAndSignsTheOtherOneOut) {
    const std::string uid = started();
    backend->signInDevice("second-device", Bytes(32, 7), uid);
    Center& m = open();
    runTask(m.loadDevices());
    ASSERT_TRUE(state().devices.list);
    const auto& devices = state().devices.list->devices;
    ASSERT_EQ(devices.size(), 2U);
    EXPECT_TRUE(devices[0].isCurrent);
    const Device other = devices[1];
    EXPECT_EQ(other.deviceId, "second-device");

    m.requestKick(devices[0]);
    EXPECT_FALSE(state().modal);
    m.requestKick(other);
    ASSERT_EQ(state().modal, Center::Modal::confirmKick(other));
    runTask(m.kick(other));
    EXPECT_EQ(state().toast, AccountStrings::kickSucceeded());
    ASSERT_TRUE(state().devices.list);
    EXPECT_EQ(state().devices.list->devices.size(), 1U);
    EXPECT_FALSE(state().devices.kickingDeviceId);

    // Gone already: the backend says so and the list is read again.
    runTask(m.kick(other));
    EXPECT_NE(state().toast, AccountStrings::kickSucceeded());
    EXPECT_EQ(requestsTo("/app/v1/devices"), 3U);
}

TEST_F(AccountCenterEndToEnd, DeletesTheAccount) {
    started();
    Center& m = open();
    m.requestDelete();
    m.continueDelete();
    runTask(m.deleteAccount());
    EXPECT_EQ(state().modal, Center::Modal::of(ModalKind::ConfirmDeleteFinal));
    clock.advance(3s);
    runTask(m.deleteAccount());
    settle();
    EXPECT_FALSE(state().blockingMessage);
    EXPECT_FALSE(state().deletionBanner);
    EXPECT_FALSE(state().toast);
    EXPECT_FALSE(session->isSignedIn());
}

// The backend deletes the account but its answer is lost: the banner shows
// the confirmation, which cannot reach the backend either, then settles on
// the user's retry once the backend answers again.
TEST_F(AccountCenterEndToEnd, ADeletionWhoseAnswerIsLostIsConfirmedThroughTheBanner) {
    started();
    Center& m = open();
    // The deletion takes effect, but neither it nor its retry is answered,
    // and the confirmation's probe finds the backend unavailable.
    accountCenterAdmin("POST", "/faults", "deleteAccount=drop");
    accountCenterAdmin("POST", "/faults", "refresh=status:503");
    m.requestDelete();
    m.continueDelete();
    clock.advance(3s);
    runTask(m.deleteAccount());
    settle();
    EXPECT_FALSE(state().blockingMessage);
    EXPECT_EQ(state().deletionBanner, Center::DeletionBanner::Confirming);
    EXPECT_FALSE(m.accountActionsEnabled());
    for (int i = 0; i < 30 && state().deletionBanner == Center::DeletionBanner::Confirming; ++i) {
        clock.advance(5s);
        settle();
    }
    EXPECT_EQ(state().deletionBanner, Center::DeletionBanner::Unconfirmed);

    accountCenterAdmin("DELETE", "/faults");
    m.confirmPendingDeletion();
    EXPECT_EQ(state().deletionBanner, Center::DeletionBanner::Confirming);
    for (int i = 0; i < 30 && state().deletionBanner; ++i) {
        clock.advance(5s);
        settle();
    }
    EXPECT_FALSE(state().deletionBanner);
    EXPECT_FALSE(session->isSignedIn());
}

}  // namespace
}  // namespace qiv
