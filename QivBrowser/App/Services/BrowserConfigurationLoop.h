#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/Config/AppConfig.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace qiv {

// Keeps the browser (and whoever else applies it) on the remote
// configuration in effect: reads it, applies it, sleeps a second, again. The
// read is the configuration held now, never a fetch, so the period costs no
// traffic; an unchanged configuration is applied again each pass. The first
// pass runs on the next event-loop turn after start().
//
// Main thread. Ends when stopped or destroyed (the owner's end); the sleeper
// must outlive it.
class BrowserConfigurationLoop {
public:
    using Read = std::function<QCoro::Task<AppConfig>()>;
    using Apply = std::function<void(const AppConfig&)>;

    static constexpr std::chrono::seconds interval{1};

    BrowserConfigurationLoop(Read read, Apply apply, Sleeper& sleeper);
    ~BrowserConfigurationLoop();
    BrowserConfigurationLoop(const BrowserConfigurationLoop&) = delete;
    BrowserConfigurationLoop& operator=(const BrowserConfigurationLoop&) = delete;

    // Once; later calls do nothing.
    void start();
    // Ends the loop and waits until it has ended.
    QCoro::Task<void> stop();
    bool running() const { return !task_.isFinished(); }

private:
    QCoro::Task<void> run(CancelToken token);

    Read read_;
    Apply apply_;
    Sleeper& sleeper_;
    bool started_ = false;
    TaskHandle task_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
