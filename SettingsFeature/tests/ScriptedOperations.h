#pragma once

#include "CoreKit/Async/OneShot.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Operations/OperationsRepository.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "TestSupport/ManualClock.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qiv::test {

// One scripted answer: held until `gate` opens (when there is one), then the
// error or the value.
template <class T>
struct ScriptedStep {
    T value{};
    std::exception_ptr error;
    std::optional<OneShot<int>> gate;
};

// The operations port answering from per-operation scripts, recording what
// was asked. An unscripted call fails the test's expectations with an error.
class ScriptedOperations final : public OperationsRepository {
public:
    struct ContentCall {
        OperationsContentKind kind;
        std::string cursor;
    };
    struct KeyedCall {
        std::string subject;  // the notice id or the code; empty for a claim
        std::string key;
    };
    struct WriteCall {
        std::optional<std::string> ticketId;
        std::optional<std::string> title;
        std::string text;
        std::string key;
    };

    std::deque<ScriptedStep<OperationsContentPage>> contentSteps;
    std::deque<ScriptedStep<int>> readSteps;
    std::deque<ScriptedStep<OperationsInvite>> inviteSteps;
    std::deque<ScriptedStep<int>> bindSteps;
    std::deque<ScriptedStep<std::int64_t>> claimSteps;
    std::deque<ScriptedStep<OperationsTicketPage>> ticketSteps;
    std::deque<ScriptedStep<OperationsTicketWriteResult>> writeSteps;

    std::vector<ContentCall> contentCalls;
    std::vector<KeyedCall> readCalls;
    std::vector<KeyedCall> bindCalls;
    std::vector<std::string> claimKeys;
    int inviteCalls = 0;
    std::vector<std::string> ticketCursors;
    std::vector<WriteCall> writeCalls;

    QCoro::Task<OperationsContentPage> content(OperationsContentKind kind, std::string after, CancelToken) override {
        contentCalls.push_back({kind, after});
        co_return co_await answer(contentSteps);
    }
    QCoro::Task<void> readNotice(std::string noticeId, std::string key, CancelToken) override {
        readCalls.push_back({noticeId, key});
        static_cast<void>(co_await answer(readSteps));
    }
    QCoro::Task<OperationsTicketPage> tickets(std::string after, CancelToken) override {
        ticketCursors.push_back(after);
        co_return co_await answer(ticketSteps);
    }
    QCoro::Task<OperationsTicketWriteResult> writeTicket(std::optional<std::string> ticketId,
                                                         std::optional<std::string> title, std::string text,
                                                         std::string key, CancelToken) override {
        writeCalls.push_back({ticketId, title, text, key});
        co_return co_await answer(writeSteps);
    }
    QCoro::Task<OperationsInvite> invite(CancelToken) override {
        ++inviteCalls;
        co_return co_await answer(inviteSteps);
    }
    QCoro::Task<void> bindInvite(std::string code, std::string key, CancelToken) override {
        bindCalls.push_back({code, key});
        static_cast<void>(co_await answer(bindSteps));
    }
    QCoro::Task<std::int64_t> claimInvite(std::string key, CancelToken) override {
        claimKeys.push_back(key);
        co_return co_await answer(claimSteps);
    }

private:
    template <class T>
    static QCoro::Task<T> answer(std::deque<ScriptedStep<T>>& steps) {
        if (steps.empty()) throw std::logic_error("unscripted call");
        ScriptedStep<T> step = std::move(steps.front());
        steps.pop_front();
        if (step.gate) static_cast<void>(co_await *step.gate);
        if (step.error) std::rethrow_exception(step.error);
        co_return step.value;
    }
};

// A configuration repository that only holds one configuration.
class ScriptedConfig final : public ConfigRepository {
public:
    AppConfig held = AppConfig::defaults();
    QCoro::Task<AppConfig> current() override { co_return held; }
    QCoro::Task<AppConfig> refresh(CancelToken) override { co_return held; }
};

// Settings services over the scripted port, with counted keys and a settable clock.
struct ScriptedSettingsWorld {
    std::shared_ptr<ScriptedOperations> operations = std::make_shared<ScriptedOperations>();
    ScriptedConfig config;
    ManualClock clock{Date{std::chrono::milliseconds(1'735'689'600'000)}};  // 2025-01-01T00:00:00Z
    int keys = 0;

    SettingsServices services() {
        SettingsServices services;
        auto makeKey = [this] { return std::string(23, '0') + std::to_string(++keys % 10); };
        services.serviceCenter = std::make_shared<const ServiceCenterUseCase>(*operations, makeKey);
        services.invite = std::make_shared<const InviteUseCase>(*operations, makeKey);
        services.tickets = std::make_shared<const SupportTicketUseCase>(*operations);
        services.syncConfig = std::make_shared<const SyncConfigUseCase>(config);
        services.clock = &clock;
        return services;
    }
};

}  // namespace qiv::test
