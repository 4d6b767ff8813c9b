#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/tests/AccountCenterFixture.h"
#include "DataKit/API/APIErrorCode.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace qiv {
namespace {

using test::Answer;
using test::runTask;
using Field = CredentialProblem::Field;

// The texts a form shows after a failure, by the name of the place.
using Shown = std::map<std::string, QString>;

void put(Shown& shown, const char* place, const std::optional<QString>& text) {
    if (text) shown[place] = *text;
}

class CredentialProblemRoutingTest : public test::AccountCenterTest {
public:
    std::unique_ptr<LoginModel> model;

    LoginModel& openLogin() {
        model = std::make_unique<LoginModel>(LoginSwitchAccount{true, false}, session->services(), *session);
        model->setEmail(QStringLiteral("a@example.com"));
        return *model;
    }

    // Every text the login window shows under a field or as its notice.
    static Shown shownBy(const LoginModel& m) {
        Shown shown;
        put(shown, "email", m.state().emailError);
        put(shown, "password", m.state().passwordError);
        put(shown, "code", m.state().codeError);
        put(shown, "new password", m.state().newPasswordError);
        if (m.state().notice) shown["notice"] = m.state().notice->text;
        return shown;
    }

    Shown login(const DomainError& failure) {
        auth.loginAnswer = failure;
        LoginModel& m = openLogin();
        m.setPassword(QStringLiteral("Secret123"));
        m.setAgreementAccepted(true);
        runTask(m.submit(false, false));
        return shownBy(m);
    }

    Shown resetCode(const DomainError& failure) {
        auth.resetRequestError = failure;
        LoginModel& m = openLogin();
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        runTask(m.sendResetCode());
        return shownBy(m);
    }

    Shown resetConfirmation(const DomainError& failure) {
        auth.resetAnswer = failure;
        LoginModel& m = openLogin();
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        m.setCode(QStringLiteral("123456"));
        m.setNewPassword(QStringLiteral("NewPass123"));
        m.setConfirmPassword(QStringLiteral("NewPass123"));
        runTask(m.confirmReset(true));
        return shownBy(m);
    }

    Shown binding(const DomainError& failure) {
        account.bindAnswer = Answer<UserProfile>(failure);
        runTask(center->binding().start());
        center->binding().setEmail(QStringLiteral("a@example.com"));
        center->binding().setPassword(QStringLiteral("Passw0rd1"));
        center->binding().setConfirmPassword(QStringLiteral("Passw0rd1"));
        runTask(center->binding().submit());
        const auto& f = center->binding().state();
        Shown shown;
        put(shown, "email", f.emailError);
        put(shown, "password", f.passwordError);
        put(shown, "code", f.codeError);
        put(shown, "notice", f.notice);
        return shown;
    }

    Shown passwordChange(const DomainError& failure) {
        account.changePasswordError = failure;
        center->password().start();
        center->password().setOldPassword(QStringLiteral("Oldpass12"));
        center->password().setNewPassword(QStringLiteral("Newpass12"));
        center->password().setConfirmNewPassword(QStringLiteral("Newpass12"));
        runTask(center->password().submit());
        const auto& f = center->password().state();
        Shown shown;
        put(shown, "current password", f.oldPasswordError);
        put(shown, "new password", f.newPasswordError);
        put(shown, "notice", f.notice);
        return shown;
    }
};

// Every problem the credential rules can report lands under the field it
// names, in each form that has that field; a form without it says what it
// says of any other refused input. The same holds for the server's reply
// carrying the problem's text, as the backend client maps it.
TEST_F(CredentialProblemRoutingTest, EveryProblemLandsUnderItsField) {
    const QString invalid = AccountStrings::loginInvalidInput();
    const struct {
        const char* form;
        Shown (CredentialProblemRoutingTest::*run)(const DomainError&);
        std::map<Field, std::string> placeOf;
        std::string elsewhere;                 // where a problem of another field goes
        std::optional<QString> elsewhereText;  // none: the problem's own text
    } forms[] = {
        {"login",
         &CredentialProblemRoutingTest::login,
         {{Field::Email, "email"}, {Field::Password, "password"}},
         "password",
         invalid},
        {"reset code", &CredentialProblemRoutingTest::resetCode, {{Field::Email, "email"}}, "notice", std::nullopt},
        {"reset confirmation",
         &CredentialProblemRoutingTest::resetConfirmation,
         {{Field::Email, "email"}, {Field::Code, "code"}, {Field::Password, "new password"}},
         "notice",
         invalid},
        {"binding",
         &CredentialProblemRoutingTest::binding,
         {{Field::Email, "email"}, {Field::Password, "password"}, {Field::Code, "code"}},
         "notice",
         invalid},
        {"password change",
         &CredentialProblemRoutingTest::passwordChange,
         {{Field::Password, "new password"}},
         "notice",
         invalid},
    };
    config.fetched =
        AppConfig::resolved({{AppConfig::Key::emailBindCodeRequired, ConfigValue::fromBool(false)}}, std::nullopt, 0);
    std::set<Field> fieldsSeen;
    for (const CredentialProblem& problem : CredentialProblem::all()) {
        fieldsSeen.insert(problem.field);
        const QString text = QString::fromStdString(problem.text());
        const std::pair<const char*, DomainError> failures[] = {
            {"typed", DomainError::validation(problem)},
            {"server", fallbackError(1099, problem.text())},
        };
        for (const auto& [road, failure] : failures) {
            ASSERT_EQ(failure.credentialProblem(), problem) << road << " " << problem.text();
            for (const auto& form : forms) {
                SCOPED_TRACE(std::string(form.form) + ", " + road + ": " + problem.text());
                start();
                const auto place = form.placeOf.find(problem.field);
                const Shown expected = place != form.placeOf.end()
                                           ? Shown{{place->second, text}}
                                           : Shown{{form.elsewhere, form.elsewhereText.value_or(text)}};
                EXPECT_EQ((this->*form.run)(failure), expected);
                model.reset();
                finish();
                stop();
            }
        }
    }
    EXPECT_EQ(fieldsSeen, (std::set<Field>{Field::Email, Field::Password, Field::Code}));
}

}  // namespace
}  // namespace qiv
