#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"
#include "DomainKit/VPN/VPNController.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qiv {

// Measures, for the signed-in account, how long the application is the
// active one ("app_usage") and how long that account's tunnel has been up
// ("vpn_usage"), both as "duration_ms". It samples every 30 s and whenever
// the application becomes or stops being active. Nothing is sent while
// nobody is signed in; the first sample after a sign-in and a slice across an
// account switch are dropped.
//
// Slices are measured on the uptime of the given clock, which in the
// application counts through a suspend (CLOCK_BOOTTIME), so a slice across a
// suspend is longer than two minutes and is dropped.
//
// Main thread. Everything given must outlive the tracker; stop() ends its
// loop before the services go.
class UsageTracking : public QObject {
    Q_OBJECT

public:
    struct Collaborators {
        // The signed-in account (stored id, else profile uid); none when signed out.
        std::function<std::optional<std::string>()> accountId;
        // The server-corrected time, the events' time stamp.
        std::function<Date()> serverNow;
        TelemetryRepository& telemetry;
        VPNController& tunnel;
        // Its uptime measures the slices.
        const Clock& uptime;
        Sleeper& sleeper;
        // Whether the application is active now; empty: the application's state.
        std::function<bool()> isActive = {};
        // Follows the application's state changes (applicationStateChanged) once started.
        bool followApplication = true;
    };

    static constexpr std::chrono::seconds sampleInterval{30};
    static constexpr std::int64_t maxAppUsageMs = 120'000;
    static constexpr std::int64_t maxVPNUsageMs = 4'294'967'295;

    explicit UsageTracking(Collaborators collaborators, QObject* parent = nullptr);
    ~UsageTracking() override;

    // Once: reads the active state, the account and the uptime, follows the
    // application's state and starts the loop. Later calls do nothing.
    void start();
    // Ends the loop and the follow-up of the state and waits for a sample in
    // flight; nothing starts again.
    QCoro::Task<void> stop();
    bool started() const { return loop_.has_value(); }

    // What the application reports; a change into or out of Active is a
    // became-active or a will-resign-active.
    void applicationStateChanged(Qt::ApplicationState state);

private:
    QCoro::Task<void> run(CancelToken token);
    QCoro::Task<void> becameActive();
    QCoro::Task<void> resignedActive();
    QCoro::Task<void> sample(std::optional<bool> foreground);
    QCoro::Task<void> send(TelemetryEvent::EventType type, Date at, std::int64_t durationMs);
    bool applicationActive() const;

    Collaborators c_;
    std::optional<TaskHandle> loop_;
    std::vector<TaskHandle> handlers_;
    QMetaObject::Connection stateConnection_;
    bool stopped_ = false;
    // Cancelled by stop(): ends the wait for an upload the handlers started.
    CancelSource uploads_;
    // The state last reported, to tell the edges apart.
    bool reportedActive_ = false;
    bool active_ = false;
    bool busy_ = false;
    Nanoseconds tick_;
    std::optional<std::string> uid_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
