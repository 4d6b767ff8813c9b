#pragma once

// The speed-test model over the real runner and selector, with a scripted
// plan repository, the scripted pinger and transport, the in-memory history
// store and a hand-fed network, all on one manual clock.

#include "DomainKit/SpeedTest/InMemorySpeedtestHistoryStore.h"
#include "DomainKit/tests/SpeedtestFakes.h"
#include "DomainKit/tests/VPNFakes.h"
#include "VPNFeature/Model/SpeedtestModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv::test {

using namespace std::chrono_literals;

// Answers each plan request after its scripted delay with its scripted list
// or failure; unscripted requests get `fallback` after one second.
class ScriptedSpeedtestRepository final : public SpeedtestRepository {
public:
    explicit ScriptedSpeedtestRepository(ManualClock& clock) : clock_(clock) {}

    struct Answer {
        Nanoseconds delay = 1s;
        std::optional<SpeedtestServerList> list;  // none: fails with a network error
    };
    struct Call {
        std::optional<std::string> nodeId;
        std::optional<std::string> routingMode;
        bool cancelled = false;
        bool answered = false;
    };

    SpeedtestServerList fallback;
    std::deque<Answer> answers;
    std::vector<Call> calls;

    QCoro::Task<SpeedtestServerList> fetchServers(std::optional<std::string> nodeId,
                                                  std::optional<std::string> routingMode, CancelToken token) override {
        const std::size_t index = calls.size();
        calls.push_back({nodeId, routingMode});
        Answer answer{1s, fallback};
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (co_await clock_.sleepQuietly(answer.delay, token) == SleepOutcome::Cancelled) {
            calls[index].cancelled = true;
            throw CancelledError();
        }
        calls[index].answered = true;
        if (!answer.list) throw DomainError::network();
        co_return *answer.list;
    }

private:
    ManualClock& clock_;
};

// Starts a task now and leaves it running; the flag turns true when it ends.
inline QCoro::Task<void> speedtestModelKeep(QCoro::Task<void> task, std::shared_ptr<bool> done) {
    try {
        co_await std::move(task);
    } catch (...) {}
    *done = true;
}

inline std::shared_ptr<bool> speedtestModelBegin(QCoro::Task<void> task) {
    auto done = std::make_shared<bool>(false);
    (void)speedtestModelKeep(std::move(task), done);
    return done;
}

inline SpeedtestServerList speedtestModelPlan(int servers) {
    SpeedtestServerList list;
    list.downloadSec = 10;
    list.uploadSec = 10;
    list.maxBytes = 100'000'000;
    list.lossPackets = 20;
    for (int i = 0; i < servers; ++i) list.servers.push_back(speedtestServer(std::string(1, char('a' + i))));
    return list;
}

struct SpeedtestModelRig {
    ManualClock clock;
    std::shared_ptr<ScriptedSpeedtestRepository> repository = std::make_shared<ScriptedSpeedtestRepository>(clock);
    std::shared_ptr<ScriptedSpeedtestPinger> pinger = std::make_shared<ScriptedSpeedtestPinger>(clock);
    std::shared_ptr<ScriptedSpeedtestTransport> transport = std::make_shared<ScriptedSpeedtestTransport>(clock);
    std::shared_ptr<InMemorySpeedtestHistoryStore> store = std::make_shared<InMemorySpeedtestHistoryStore>();
    // Set: the model's history port instead of `store`.
    std::shared_ptr<SpeedtestHistoryStoring> historyPort;
    // None: the model is built without the availability check.
    std::optional<std::optional<bool>> networkAnswer;
    Nanoseconds networkDelay{0};
    int networkQuestions = 0;
    bool withNetworkChanges = true;
    // The stream of the latest watch; every one handed out, in order.
    SpeedtestServices::NetworkChanges networkChanges;
    std::vector<SpeedtestServices::NetworkChanges> handedOutChanges;
    int networkStreams = 0;
    std::unique_ptr<SpeedtestModel> model;
    // Every published state, in order.
    std::vector<SpeedtestModelState> published;

    SpeedtestModelRig() {
        repository->fallback = speedtestModelPlan(3);
        for (const char* id : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})
            pinger->roundTrips[id] = std::string(id) == "a" ? 50ms : 100ms;
        transport->loss = SpeedtestLossSample{20, 19};
        transport->downloadScript.steps = {{1s, 1'250'000}, {2s, 2'500'000}};
        transport->uploadScript.steps = {{1s, 125'000}, {2s, 250'000}};
    }

    ~SpeedtestModelRig() {
        // Whatever is still waiting on the clock ends before the ports go.
        if (model) model->reset(false);
        model.reset();
        for (int i = 0; i < 200 && clock.pendingSleepers() > 0; ++i) {
            settle();
            clock.advance(1s);
        }
        settle();
    }

    SpeedtestServices services() {
        SpeedtestServices services;
        services.repository = repository;
        services.runner = std::make_shared<SpeedtestRunner>(SpeedtestServerSelector(pinger), transport);
        services.history = historyPort ? historyPort : store;
        if (networkAnswer) {
            services.networkAvailable = [this]() -> QCoro::Task<std::optional<bool>> {
                ++networkQuestions;
                co_await clock.sleep(networkDelay);
                co_return *networkAnswer;
            };
        }
        if (withNetworkChanges) {
            services.networkChanges = [this] {
                // A new stream for each watch, as the path observer gives.
                if (networkStreams++ > 0) networkChanges = SpeedtestServices::NetworkChanges();
                handedOutChanges.push_back(networkChanges);
                return networkChanges;
            };
        }
        return services;
    }

    SpeedtestModel& build() {
        model = std::make_unique<SpeedtestModel>(services(), clock, clock);
        model->setTimeZone(QTimeZone::utc());
        QObject::connect(model.get(), &SpeedtestModel::changed, [this] { published.push_back(model->state()); });
        return *model;
    }

    const SpeedtestModelState& state() const { return model->state(); }

    // Moves the clock in small steps with the event loop running between them.
    void advance(Nanoseconds by, Nanoseconds step = 50ms) {
        settle();
        for (Nanoseconds passed{0}; passed < by; passed += step) {
            clock.advance(step);
            settle();
        }
    }

    static void settle() {
        spinUntil([] { return false; }, std::chrono::milliseconds(3));
    }

    // start() and the event loop turn that spawns the run.
    std::shared_ptr<bool> startTest() {
        auto done = speedtestModelBegin(model->start());
        settle();
        return done;
    }
};

}  // namespace qiv::test
