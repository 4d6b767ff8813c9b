#pragma once

// An AccountSession over scripted account ports on the manual clock; the
// tunnel preparation is a scripted port that can be held, fail or pass.

#include "AccountFeature/Session/AccountSession.h"
#include "DomainKit/tests/AccountFakes.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Settle.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

// A task started now and left running; its outcome is read once `done`.
template <class T>
struct Launched {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;

    std::optional<DomainError> domainError() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const DomainError& failure) {
            return failure;
        } catch (...) {
            return std::nullopt;
        }
    }
    bool wasCancelled() const {
        if (!error) return false;
        try {
            std::rethrow_exception(error);
        } catch (const CancelledError&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

template <class T>
QCoro::Task<void> keepRunning(QCoro::Task<T> task, std::shared_ptr<Launched<T>> launched) {
    try {
        launched->value = co_await std::move(task);
    } catch (...) {
        launched->error = std::current_exception();
    }
    launched->done = true;
}

template <class T>
std::shared_ptr<Launched<T>> launch(QCoro::Task<T> task) {
    auto launched = std::make_shared<Launched<T>>();
    (void)keepRunning(std::move(task), launched);
    return launched;
}

inline QCoro::Task<bool> completion(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return true;
}

// The step that brings the tunnel down before a sign-in: held for `delay`,
// then failing with `failure` when set.
struct ScriptedPreparation {
    ManualClock* clock = nullptr;
    Nanoseconds delay{0};
    std::optional<DomainError> failure;
    int calls = 0;

    QCoro::Task<void> run() {
        ++calls;
        if (delay > Nanoseconds::zero()) co_await clock->sleep(delay);
        if (failure) throw *failure;
    }
};

class AccountSessionTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScriptedAuthRepository auth{clock};
    ScriptedAccountRepository account{clock};
    ScriptedConfigRepository config;
    ScriptedTelemetry telemetry{clock};
    ScriptedVPNController vpn{clock};
    SessionEvents events;
    std::shared_ptr<ScriptedPreparation> preparation = [this] {
        auto p = std::make_shared<ScriptedPreparation>();
        p->clock = &clock;
        return p;
    }();

    std::vector<std::string> hooks;
    std::vector<std::pair<QString, QString>> notifications;
    int changes = 0;

    // `scriptedPreparation` false keeps the services' own step over the tunnel port.
    std::unique_ptr<AccountSession> makeSession(bool scriptedPreparation = true) {
        AccountServices services =
            AccountServices::assemble(auth, account, config, telemetry, vpn, events, clock, clock);
        if (scriptedPreparation) {
            services.prepareAuthentication = [p = preparation]() { return p->run(); };
        }
        auto session = std::make_unique<AccountSession>(std::move(services));
        session->onSignedIn = [this](const UserProfile& p, bool stale) {
            hooks.push_back("signedIn:" + p.uid + (stale ? ":stale" : ""));
        };
        session->onProfileUpdated = [this](const UserProfile& p) { hooks.push_back("updated:" + p.uid); };
        session->onSignedOut = [this] { hooks.push_back("signedOut"); };
        session->onAccountLocalStateReset = [this] { hooks.push_back("reset"); };
        session->notify = [this](QString title, QString body) -> QCoro::Task<void> {
            notifications.emplace_back(title, body);
            co_return;
        };
        QObject::connect(session.get(), &AccountSession::changed, [this] { ++changes; });
        return session;
    }

    // A session started and signed in to `uid` by a device sign-in.
    std::unique_ptr<AccountSession> signedInSession(std::string uid = "u1",
                                                    std::optional<std::string> email = std::nullopt) {
        auth.signIns = {AuthOutcome{accountProfile(uid, email), false}};
        auto session = makeSession();
        runTask(session->start());
        hooks.clear();
        return session;
    }
};

}  // namespace qiv::test
