#pragma once

// A login model over a real account session on scripted ports and the manual
// clock, for the login window's content and view tests. The model goes before
// the session.

#include "AccountFeature/Login/LoginModel.h"
#include "AccountFeature/tests/AccountSessionFixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qiv::test {

class LoginViewFixture : public AccountSessionTest {
protected:
    std::unique_ptr<AccountSession> session;
    std::unique_ptr<LoginModel> model;
    std::vector<std::pair<std::string, QString>> authenticated;

    void TearDown() override { close(); }

    // The view (if any) must be gone first.
    void close() {
        // A sign-in held on the manual clock ends before its model goes.
        clock.advance(std::chrono::hours(1));
        settle();
        model.reset();
        session.reset();
        authenticated.clear();
    }

    LoginModel& open(LoginModel::Context context = LoginModel::SwitchAccount{true, false}) {
        close();
        if (const auto* recovery = std::get_if<LoginModel::Recovery>(&context)) {
            auth.pending = recovery->reason;
            auth.notice = recovery->notice;
            session = makeSession();
            runTask(session->start());
        } else {
            session = signedInSession("u-current");
        }
        model = std::make_unique<LoginModel>(context, session->services(), *session);
        model->onAuthenticated = [this](const UserProfile& profile, const QString& text) {
            authenticated.emplace_back(profile.uid, text);
        };
        return *model;
    }

    LoginModel& openFilled(LoginModel::Context context = LoginModel::SwitchAccount{true, false}) {
        LoginModel& m = open(std::move(context));
        m.setEmail(QStringLiteral("a@example.com"));
        m.setPassword(QStringLiteral("Secret123"));
        m.setAgreementAccepted(true);
        return m;
    }

    LoginModel& openFilledReset(LoginModel::Context context = LoginModel::SwitchAccount{true, false}) {
        LoginModel& m = open(std::move(context));
        m.startReset();
        m.setEmail(QStringLiteral("a@example.com"));
        m.setCode(QStringLiteral("123456"));
        m.setNewPassword(QStringLiteral("NewPass123"));
        m.setConfirmPassword(QStringLiteral("NewPass123"));
        return m;
    }
};

}  // namespace qiv::test
