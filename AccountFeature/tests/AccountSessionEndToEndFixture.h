#pragma once

// The account session over the application's data stack, the real Qt
// transport and the development backend on 127.0.0.1.

#include "AccountFeature/tests/AccountSessionFixture.h"
#include "CoreKit/InMemorySecureStore.h"
#include "DataKit/API/NetworkAccessTransport.h"
#include "DataKit/Stack/DataStack.h"
#include "DomainKit/Retry/TaskRetryScheduler.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/TemporaryFolder.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qiv::test {

struct AccountEndToEndNoProber final : LatencyProbing {
    QCoro::Task<std::vector<LatencyHint>> probeLatency(std::vector<ProbeTarget>) override { co_return {}; }
};

// Passes every exchange to the real transport; the reply to the next request
// for a chosen path is held, once the server has answered, until released.
class AccountEndToEndHoldingTransport final : public HTTPTransport {
public:
    explicit AccountEndToEndHoldingTransport(HTTPTransport& inner) : inner_(inner) {}

    void holdNext(std::string path) { path_ = std::move(path); }
    bool isHolding() const { return gate_.pendingSleepers() > 0; }
    void release() { gate_.advance(std::chrono::seconds(1)); }

    QCoro::Task<HTTPReply> send(HTTPRequest request, CancelToken token = {}) override {
        const bool hold = path_ && request.url.path().toStdString() == *path_;
        if (hold) path_.reset();
        HTTPReply reply = co_await inner_.send(std::move(request), token);
        if (hold) co_await gate_.sleep(std::chrono::seconds(1));
        co_return reply;
    }

private:
    HTTPTransport& inner_;
    std::optional<std::string> path_;
    ManualClock gate_;  // its own: holding moves no time of the test
};

// The account session over the application's data stack, the real Qt
// transport and the development backend on 127.0.0.1; backend, stack and
// session share the manual clock. Only the tunnel is scripted.
struct AccountSessionEndToEnd : ::testing::Test {
    ManualClock clock;
    RunningDevBackend backend{clock};
    TimerSleeper transportTimer;  // the transport's own time-outs only
    NetworkAccessTransport network{transportTimer};
    AccountEndToEndHoldingTransport transport{network};
    // In memory unless a test brings the keyring.
    std::unique_ptr<SecureStore> secureStore;
    SecureStore& secure;
    TemporaryFolder folder;
    AccountEndToEndNoProber prober;
    TaskRetryScheduler retries{clock};
    std::unique_ptr<DataStack> stack = std::make_unique<DataStack>(
        AppEnvironment{QUrl(QString::fromStdString(backend.baseURL() + "/")), "com.example.qiv", "1.2.3", 10203},
        secure, transport, folder.path() / "config", DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, prober, retries, clock,
        clock);
    ScriptedVPNController vpn{clock};
    std::unique_ptr<AccountSession> session = std::make_unique<AccountSession>(stack->accountServices(vpn));
    std::vector<std::pair<QString, QString>> notifications;

    explicit AccountSessionEndToEnd(std::unique_ptr<SecureStore> store = std::make_unique<InMemorySecureStore>())
        : secureStore(std::move(store)), secure(*secureStore) {
        session->notify = [this](QString title, QString body) -> QCoro::Task<void> {
            notifications.emplace_back(title, body);
            co_return;
        };
    }
    ~AccountSessionEndToEnd() override {
        session.reset();
        runTask(stack->stopBackgroundTasks());
    }

    std::size_t requestsTo(const std::string& path) {
        std::size_t count = 0;
        for (const auto& request : backend->requests()) count += request.path == path ? 1 : 0;
        return count;
    }
    std::optional<std::string> storedAccount() const {
        const auto current = stack->sessionStore().current();
        return current ? current->accountId() : std::nullopt;
    }
    // Started: the device signed in as a new account.
    std::string started() {
        runTask(session->start());
        if (!session->isSignedIn()) throw std::runtime_error("the start signed nobody in");
        return session->profile()->uid;
    }
    QCoro::Task<UserProfile> login(std::string email, std::string password) {
        return session->authenticate([this, email, password]() -> QCoro::Task<UserProfile> {
            return session->services().loginWithEmail(email, password);
        });
    }
};

}  // namespace qiv::test
