#include "DataKit/Repositories/TelemetryRepositoryImpl.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/TelemetryEndpoints.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

#include <chrono>
#include <utility>
#include <vector>

namespace qiv {
namespace {

// Whether a later attempt may send the same batch. The server's refusals of
// the request itself (codes 1000 to 1999: malformed, too large) would refuse
// it again; its own trouble (HTTP 5xx, codes 5000 and up) may pass.
bool worthRetrying(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::Validation:
        case DomainError::Kind::Business:
        case DomainError::Kind::Decoding: return false;
        case DomainError::Kind::Server: {
            const std::int64_t code = error.serverCode().value_or(0);
            return code < 1000 || code >= 2000;
        }
        default: return true;
    }
}

}  // namespace

TelemetryRepositoryImpl::TelemetryRepositoryImpl(APIClient& client, ConfigRepository& config,
                                                 SessionStore& sessionStore, std::string sessionId, Sleeper& sleeper)
    : client_(client),
      config_(config),
      sessionStore_(sessionStore),
      sessionId_(std::move(sessionId)),
      sleeper_(sleeper) {}

TelemetryRepositoryImpl::~TelemetryRepositoryImpl() {
    autoFlush_.cancel();
    drainCancel_.cancel();
}

QCoro::Task<void> TelemetryRepositoryImpl::track(TelemetryEvent event) {
    buffer_.push_back(std::move(event));
    trimToCapacity();
    co_return;
}

void TelemetryRepositoryImpl::trimToCapacity() {
    std::size_t dropped = 0;
    while (buffer_.size() > maxBuffered) {
        buffer_.pop_front();
        ++dropped;
    }
    if (dropped > 0) qCWarning(Log::telemetry()) << "遥测缓冲已满，丢弃最早的事件" << dropped;
}

QCoro::Task<void> TelemetryRepositoryImpl::flush() {
    try {
        co_await flight_.run([this]() -> QCoro::Task<void> { return drain(drainCancel_.token()); });
    } catch (const std::exception& error) {
        // Never fails: what could not be sent stays buffered.
        qCWarning(Log::telemetry()).noquote()
            << QStringLiteral("遥测上传未完成：%1").arg(QString::fromUtf8(error.what()));
    }
}

std::optional<std::string> TelemetryRepositoryImpl::currentAccountId() {
    const std::optional<StoredSession> session = sessionStore_.current();
    if (!session) return std::nullopt;
    return session->accountId();
}

QCoro::Task<void> TelemetryRepositoryImpl::drain(CancelToken token) {
    const AppConfig config = co_await config_.current();
    if (!config.telemetryEnabled()) {
        if (!buffer_.empty()) {
            qCInfo(Log::telemetry()) << "遥测已关闭，丢弃缓冲的事件" << buffer_.size();
            buffer_.clear();
        }
        co_return;
    }
    const std::optional<std::string> accountId = currentAccountId();
    if (!accountId) co_return;

    while (!buffer_.empty()) {
        token.throwIfCancelled();
        // Taken out while it is sent, so events tracked (or dropped for room)
        // meanwhile do not disturb it.
        std::vector<TelemetryEvent> batch;
        EventBatchDTO body;
        while (!buffer_.empty() && batch.size() < batchSize) {
            body.events.push_back(fromDomain(buffer_.front(), sessionId_));
            batch.push_back(std::move(buffer_.front()));
            buffer_.pop_front();
        }
        const auto putBack = [&] {
            buffer_.insert(buffer_.begin(), std::make_move_iterator(batch.begin()),
                           std::make_move_iterator(batch.end()));
            trimToCapacity();
        };
        try {
            const EventBatchResultDTO result =
                co_await client_.send(APIEndpoints::postEvents(std::move(body), accountId), token);
            if (result.rejected > 0) {
                qCInfo(Log::telemetry()) << "遥测批次部分被拒" << result.accepted << result.rejected;
            }
        } catch (const DomainError& error) {
            if (worthRetrying(error)) {
                putBack();
                throw;
            }
            qCWarning(Log::telemetry()).noquote() << QStringLiteral("遥测批次被拒，已丢弃 %1 个事件：%2")
                                                         .arg(batch.size())
                                                         .arg(QString::fromStdString(error.code()));
        } catch (...) {
            putBack();
            throw;
        }
    }
}

void TelemetryRepositoryImpl::startAutoFlush() {
    if (autoFlushStarted_ && !autoFlush_.isFinished()) return;
    autoFlushStarted_ = true;
    autoFlush_ = spawn([this](CancelToken token) { return autoFlushLoop(std::move(token)); });
}

bool TelemetryRepositoryImpl::isAutoFlushing() const {
    return autoFlushStarted_ && !autoFlush_.isFinished();
}

QCoro::Task<void> TelemetryRepositoryImpl::autoFlushLoop(CancelToken token) {
    for (;;) {
        const AppConfig config = co_await config_.current();
        co_await sleeper_.sleep(std::chrono::seconds(config.telemetryFlushIntervalSec()), token);
        co_await flush();
        token.throwIfCancelled();
    }
}

QCoro::Task<void> TelemetryRepositoryImpl::stop() {
    autoFlush_.cancel();
    drainCancel_.cancel();
    co_await autoFlush_.join();
    // Joins the drain in flight, if any; starts none.
    if (flight_.isRunning()) co_await flight_.run([]() -> QCoro::Task<void> { co_return; });
    drainCancel_ = CancelSource();
    autoFlushStarted_ = false;
}

}  // namespace qiv
