#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/SharedInFlight.h"
#include "CoreKit/Async/Spawn.h"
#include "DataKit/API/APIClient.h"
#include "DataKit/Stores/SessionStore.h"
#include "DomainKit/Config/ConfigRepository.h"
#include "DomainKit/Telemetry/TelemetryRepository.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace qiv {

// The telemetry buffer of one application session and its upload.
//
// Events wait in memory (at most maxBuffered; the oldest go first) and are
// sent in batches of at most batchSize, bound to the account signed in when
// the flush began; each event without a session id of its own carries this
// repository's. A flush sends nothing while nobody is signed in and keeps the
// events. When the remote configuration turns telemetry off, a flush drops
// what is buffered instead of sending it: the backend asked not to receive it.
//
// A batch that failed in a way a later attempt may cure (no network, the
// server busy or rate limiting, the session changing under it, a stop) goes
// back to the front of the buffer and the flush ends; a batch the backend
// refused as such (a validation or business error, an unreadable answer) is
// dropped, so one bad batch cannot block the rest for ever.
//
// The automatic flush runs every "telemetry.flush_interval_sec" on the
// injected sleeper until stopAutoFlush(). Used from one thread; its work
// interleaves only at awaits. stop() must have ended before it is destroyed
// while a flush may be running.
class TelemetryRepositoryImpl final : public TelemetryRepository {
public:
    static constexpr std::size_t batchSize = 50;
    static constexpr std::size_t maxBuffered = 500;

    // Reads and sends nothing yet.
    TelemetryRepositoryImpl(APIClient& client, ConfigRepository& config, SessionStore& sessionStore,
                            std::string sessionId, Sleeper& sleeper);
    ~TelemetryRepositoryImpl() override;

    QCoro::Task<void> track(TelemetryEvent event) override;
    QCoro::Task<void> flush() override;

    // Starts the periodic flush; a second call while it runs does nothing.
    void startAutoFlush();
    bool isAutoFlushing() const;
    // Ends the periodic flush and cuts short a flush in flight (its batch goes
    // back to the buffer); returns once both have ended. flush() still works
    // afterwards.
    QCoro::Task<void> stop();

    const std::string& sessionId() const { return sessionId_; }
    std::size_t bufferedCount() const { return buffer_.size(); }

private:
    QCoro::Task<void> drain(CancelToken token);
    QCoro::Task<void> autoFlushLoop(CancelToken token);
    // The stored session's account: its stored id, else its profile's uid.
    std::optional<std::string> currentAccountId();
    void trimToCapacity();

    APIClient& client_;
    ConfigRepository& config_;
    SessionStore& sessionStore_;
    std::string sessionId_;
    Sleeper& sleeper_;
    std::deque<TelemetryEvent> buffer_;
    SharedInFlight<void> flight_;
    // Cancels the drain in flight when stopping.
    CancelSource drainCancel_;
    TaskHandle autoFlush_;
    bool autoFlushStarted_ = false;
};

}  // namespace qiv
