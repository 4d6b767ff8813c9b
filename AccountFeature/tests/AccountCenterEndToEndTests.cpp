#include "AccountFeature/Center/AccountCenter.h"
#include "AccountFeature/Center/AccountClosureModel.h"
#include "AccountFeature/Center/AccountDevicesModel.h"
#include "AccountFeature/Center/AccountDialogModel.h"
#include "AccountFeature/Center/EmailBindingForm.h"
#include "AccountFeature/Center/PasswordChangeForm.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountSessionEndToEndFixture.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <functional>
#include <memory>
#include <string>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::settle;
using Center = AccountCenter;
using ModalKind = AccountModal::Kind;
using Banner = AccountClosureModel::DeletionBanner;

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
        model->hooks().clock = &clock;
        return *model;
    }
    // Moves the clock on 5 s at a time, at most 30 times, until `done`; each
    // step's requests get a moment of real time to be answered.
    bool advanceUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 30 && !done(); ++i) {
            clock.advance(5s);
            (void)test::spinUntil(done, 250ms);
        }
        return done();
    }
    // The session ends on the event loop after the deletion is known, which
    // on a busy machine can come after a short settle.
    bool signedOut() {
        return test::spinUntil([&] { return !session->isSignedIn(); }, std::chrono::milliseconds(test::patienceMs));
    }
    const std::optional<AccountModal>& modal() const { return model->dialogs().state().modal; }
    const std::optional<QString>& toast() const { return model->dialogs().state().toast; }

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
        EmailBindingForm& form = model->binding();
        runTask(form.start());
        ASSERT_TRUE(form.state().codeRequired);
        form.setEmail(email);
        runTask(form.sendCode());
        ASSERT_TRUE(form.state().codeSent);
        const QString code = mailedCode(email);
        ASSERT_EQ(code.size(), 6);
        form.setPassword(password);
        form.setConfirmPassword(password);
        form.setCode(code);
        runTask(form.submit());
    }
};

TEST_F(AccountCenterEndToEnd, BindsAnEmailWithTheMailedCodeAndThenLogsOut) {
    const std::string uid = started();
    Center& m = open();
    // Without a bound e-mail the account cannot log out.
    m.closure().requestLogout();
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::RequireBindEmail));
    runTask(m.closure().logout());
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::RequireBindEmail));
    EXPECT_FALSE(toast());
    EXPECT_TRUE(session->isSignedIn());

    runTask(m.closure().bindFromRequirement());
    bind(QStringLiteral("li.lei@qiv.example"), QStringLiteral("Leilei2024"));
    EXPECT_EQ(toast(), AccountStrings::bindSucceeded());
    EXPECT_FALSE(modal());
    EXPECT_TRUE(m.binding().state().password.isEmpty());
    ASSERT_TRUE(session->profile());
    EXPECT_EQ(session->profile()->uid, uid);
    EXPECT_TRUE(session->profile()->emailBound);
    EXPECT_EQ(backend.joinedLog().find("Leilei2024"), std::string::npos);

    m.dialogs().consumeToast();
    m.closure().requestLogout();
    ASSERT_EQ(modal(), AccountModal::of(ModalKind::ConfirmLogout));
    runTask(m.closure().logout());
    settle();
    EXPECT_FALSE(m.closure().state().blockingMessage);
    EXPECT_FALSE(toast());
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(storedAccount(), std::nullopt);
}

TEST_F(AccountCenterEndToEnd, ChangesThePasswordAndSignsInWithTheNewOne) {
    const std::string uid = started();
    Center& m = open();
    bind(QStringLiteral("han.mei@qiv.example"), QStringLiteral("Hanmei2024"));
    ASSERT_TRUE(session->profile()->emailBound);

    m.password().start();
    m.password().setOldPassword(QStringLiteral("Wrong2024x"));
    m.password().setNewPassword(QStringLiteral("Hanmei2025"));
    m.password().setConfirmNewPassword(QStringLiteral("Hanmei2025"));
    runTask(m.password().submit());
    EXPECT_EQ(m.password().state().oldPasswordError, AccountStrings::changePasswordIncorrect());
    m.password().setOldPassword(QStringLiteral("Hanmei2024"));
    runTask(m.password().submit());
    EXPECT_EQ(toast(), AccountStrings::changePasswordSucceeded());
    EXPECT_FALSE(modal());
    EXPECT_TRUE(m.password().state().newPassword.isEmpty());

    EXPECT_THROW(runTask(login("han.mei@qiv.example", "Hanmei2024")), DomainError);
    const UserProfile again = runTask(login("han.mei@qiv.example", "Hanmei2025"));
    EXPECT_EQ(again.uid, uid);
    EXPECT_EQ(session->profile()->uid, uid);
}

TEST_F(AccountCenterEndToEnd, ListsTwoDevicesAndSignsTheOtherOneOut) {
    const std::string uid = started();
    backend->signInDevice("second-device", Bytes(32, 7), uid);
    Center& m = open();
    runTask(m.devices().load());
    ASSERT_TRUE(m.devices().state().list);
    const auto& devices = m.devices().state().list->devices;
    ASSERT_EQ(devices.size(), 2U);
    EXPECT_TRUE(devices[0].isCurrent);
    const Device other = devices[1];
    EXPECT_EQ(other.deviceId, "second-device");

    m.devices().requestKick(devices[0]);
    EXPECT_FALSE(modal());
    m.devices().requestKick(other);
    ASSERT_EQ(modal(), AccountModal::confirmKick(other));
    runTask(m.devices().kick(other));
    EXPECT_EQ(toast(), AccountStrings::kickSucceeded());
    ASSERT_TRUE(m.devices().state().list);
    EXPECT_EQ(m.devices().state().list->devices.size(), 1U);
    EXPECT_FALSE(m.devices().state().kickingDeviceId);

    // Gone already: the backend says so and the list is read again.
    runTask(m.devices().kick(other));
    EXPECT_NE(toast(), AccountStrings::kickSucceeded());
    EXPECT_EQ(requestsTo("/app/v1/devices"), 3U);
}

TEST_F(AccountCenterEndToEnd, DeletesTheAccount) {
    started();
    Center& m = open();
    m.closure().requestDelete();
    m.closure().continueDelete();
    runTask(m.closure().deleteAccount());
    EXPECT_EQ(modal(), AccountModal::of(ModalKind::ConfirmDeleteFinal));
    clock.advance(3s);
    runTask(m.closure().deleteAccount());
    settle();
    EXPECT_FALSE(m.closure().state().blockingMessage);
    EXPECT_FALSE(m.closure().state().deletionBanner);
    EXPECT_FALSE(toast());
    EXPECT_TRUE(signedOut());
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
    m.closure().requestDelete();
    m.closure().continueDelete();
    clock.advance(3s);
    runTask(m.closure().deleteAccount());
    settle();
    EXPECT_FALSE(m.closure().state().blockingMessage);
    EXPECT_EQ(m.closure().state().deletionBanner, Banner::Confirming);
    EXPECT_FALSE(m.closure().actionsEnabled());
    EXPECT_TRUE(advanceUntil([&] { return m.closure().state().deletionBanner != Banner::Confirming; }));
    EXPECT_EQ(m.closure().state().deletionBanner, Banner::Unconfirmed);

    accountCenterAdmin("DELETE", "/faults");
    m.closure().confirmPendingDeletion();
    EXPECT_EQ(m.closure().state().deletionBanner, Banner::Confirming);
    EXPECT_TRUE(advanceUntil([&] { return !m.closure().state().deletionBanner; }));
    EXPECT_FALSE(m.closure().state().deletionBanner);
    EXPECT_TRUE(signedOut());
}

}  // namespace
}  // namespace qiv
