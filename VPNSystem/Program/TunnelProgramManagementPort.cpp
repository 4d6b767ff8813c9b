#include "VPNSystem/Program/TunnelProgramManagementPort.h"

#include "CoreKit/Async/ThreadResumer.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"

#include <algorithm>

namespace qiv {
namespace {

namespace Code = TunnelProtocol::ErrorCode;

// The client's failure as the management's, for the catch blocks below.
[[noreturn]] void throwMapped(const TunnelClientError& error) {
    throw TunnelProgramManagementPort::mapClientError(error);
}

}  // namespace

struct TunnelProgramManagementPort::Watch {
    std::string id;
    AsyncStream<TunnelStatusEvent> stream;
    CancelSource cancel;
    bool ready = false;  // the opening read is in; events from now on are newer than it
    std::optional<TunnelStatusEvent> last;
    QMetaObject::Connection events;

    // The program repeats a status when it re-reads its tunnel; only changes are given.
    void give(TunnelStatusEvent event) {
        if (last == event) return;
        last = event;
        stream.yield(std::move(event));
    }
};

TunnelProgramManagementPort::TunnelProgramManagementPort(TunnelServiceClient& client, Sleeper& sleeper,
                                                         Settings settings)
    : client_(client), sleeper_(sleeper), settings_(settings) {
    // The program's tunnel does not outlive the program: when its stream
    // breaks, a tunnel that was up or on its way is down (its TUN closed with
    // the program). The fresh read on restoration tells the rest.
    interrupted_ = QObject::connect(&client_, &TunnelServiceClient::statusStreamInterrupted, &client_, [this] {
        for (const auto& watch : std::vector(watches_)) {
            if (!watch->ready || !watch->last) continue;
            const TunnelConnectionStatus status = watch->last->status.status;
            if (status == TunnelConnectionStatus::Invalid || status == TunnelConnectionStatus::Disconnected) continue;
            watch->give(
                TunnelStatusEvent{{TunnelConnectionStatus::Disconnected, std::nullopt}, newestStart(watch->id)});
        }
    });
    restored_ = QObject::connect(&client_, &TunnelServiceClient::statusStreamRestored, &client_, [this] {
        for (const auto& watch : std::vector(watches_)) {
            if (watch->ready) (void)reread(watch);
        }
    });
}

TunnelProgramManagementPort::~TunnelProgramManagementPort() {
    *alive_ = false;
    QObject::disconnect(interrupted_);
    QObject::disconnect(restored_);
    auto watches = std::move(watches_);
    watches_.clear();
    for (const auto& watch : watches) {
        QObject::disconnect(watch->events);
        watch->cancel.cancel();
        watch->stream.finish();
    }
}

TunnelManagerError TunnelProgramManagementPort::mapClientError(const TunnelClientError& error) {
    using Kind = TunnelClientError::Kind;
    if (error.kind() != Kind::Rejected) return TunnelManagerError(unreachableCode, error.message());
    const std::string& code = error.code();
    int mapped = TunnelManagerError::ConfigurationUnknown;
    if (code == Code::invalidRequest) {
        mapped = TunnelManagerError::ConfigurationInvalid;
    } else if (code == Code::disabled) {
        mapped = TunnelManagerError::ConfigurationDisabled;
    } else if (code == Code::busy) {
        mapped = TunnelManagerError::ConnectionFailed;
    } else if (code == Code::notFound) {
        // Removed since it was loaded: what the caller holds is out of date.
        mapped = TunnelManagerError::ConfigurationStale;
    } else if (code == Code::storeFailed) {
        mapped = TunnelManagerError::ConfigurationReadWriteFailed;
    }
    return TunnelManagerError(mapped, error.message());
}

TunnelManagerRecord TunnelProgramManagementPort::recordOf(const TunnelVPNConfiguration& configuration,
                                                          TunnelStatus status) {
    TunnelManagerRecord record;
    record.id = configuration.identifier;
    record.localizedDescription = configuration.localizedDescription;
    record.enabled = configuration.enabled;
    record.status = status;
    const auto& protocol = configuration.protocolConfiguration;
    // The program keeps no protocol apart from its fields: no identifier, no protocol.
    if (!protocol.providerBundleIdentifier.empty() || protocol.serverAddress || protocol.providerConfiguration) {
        record.protocol = TunnelProviderProtocol{
            protocol.providerBundleIdentifier.empty() ? std::nullopt
                                                      : std::optional<std::string>(protocol.providerBundleIdentifier),
            protocol.serverAddress, protocol.providerConfiguration, protocol.disconnectOnSleep};
    }
    return record;
}

TunnelVPNConfiguration TunnelProgramManagementPort::configurationOf(const TunnelManagerRecord& record) {
    TunnelVPNConfiguration configuration;
    configuration.identifier = record.id;
    configuration.localizedDescription = record.localizedDescription;
    configuration.enabled = record.enabled;
    if (record.protocol) {
        auto& protocol = configuration.protocolConfiguration;
        protocol.providerBundleIdentifier = record.protocol->providerBundleIdentifier.value_or("");
        protocol.serverAddress = record.protocol->serverAddress;
        protocol.providerConfiguration = record.protocol->providerConfiguration;
        protocol.disconnectOnSleep = record.protocol->disconnectOnSleep;
    }
    return configuration;
}

QCoro::Task<TunnelStatus> TunnelProgramManagementPort::statusOf(std::string id) {
    const TunnelStatusReport report = co_await client_.status(std::move(id));
    co_return TunnelStatus{report.status, report.connectedDate};
}

QCoro::Task<std::vector<TunnelManagerRecord>> TunnelProgramManagementPort::loadAll() {
    std::vector<TunnelManagerRecord> records;
    try {
        for (const auto& configuration : co_await client_.loadAll()) {
            records.push_back(recordOf(configuration, co_await statusOf(configuration.identifier)));
        }
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
    co_return records;
}

QCoro::Task<TunnelManagerRecord> TunnelProgramManagementPort::save(TunnelManagerRecord record) {
    const TunnelVPNConfiguration configuration = configurationOf(record);
    // The program files every refused save as a failed write; what is wrong
    // with the configuration itself is known here and said so.
    if (auto problem = configuration.problem())
        throw TunnelManagerError(TunnelManagerError::ConfigurationInvalid, *problem);
    try {
        const TunnelVPNConfiguration saved = co_await client_.save(configuration);
        co_return recordOf(saved, co_await statusOf(saved.identifier));
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
}

QCoro::Task<void> TunnelProgramManagementPort::remove(std::string id) {
    try {
        if (!co_await client_.remove(id)) {
            qCInfo(Log::vpn()).noquote()
                << QStringLiteral("要删除的 VPN 配置已不存在：%1").arg(QString::fromStdString(id));
        }
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
}

QCoro::Task<void> TunnelProgramManagementPort::start(std::string id, TunnelStartOptions options,
                                                     std::uint64_t startSequence) {
    std::shared_ptr<bool> alive = alive_;
    // Set before asking: the program reports the start's first statuses before it answers.
    const std::optional<std::uint64_t> previous = newestStart(id);
    newest_[id] = startSequence;
    std::uint64_t programSequence = 0;
    try {
        programSequence = co_await client_.start(id, std::move(options));
    } catch (const TunnelClientError& error) {
        if (*alive && newestStart(id) == startSequence) {
            if (previous) {
                newest_[id] = *previous;
            } else {
                newest_.erase(id);
            }
        }
        throwMapped(error);
    }
    if (!*alive) co_return;
    starts_.emplace_back(startSequence, programSequence);
    while (starts_.size() > std::max<std::size_t>(settings_.rememberedStarts, 1)) starts_.pop_front();
}

QCoro::Task<void> TunnelProgramManagementPort::stop(std::string id, std::optional<std::uint64_t> startSequence) {
    std::optional<std::uint64_t> programSequence;
    if (startSequence) {
        const auto it = std::find_if(starts_.rbegin(), starts_.rend(),
                                     [&](const auto& entry) { return entry.first == *startSequence; });
        if (it == starts_.rend()) {
            qCInfo(Log::vpn()).noquote() << QStringLiteral("停止请求的启动序号不是本程序的最近启动，不停止隧道");
            co_return;
        }
        programSequence = it->second;
    }
    try {
        if (!co_await client_.stop(std::move(id), programSequence)) {
            qCInfo(Log::vpn()).noquote() << QStringLiteral("没有要停止的隧道（已停止，或已有更新的启动）");
        }
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
}

QCoro::Task<std::optional<Bytes>> TunnelProgramManagementPort::sendMessage(std::string id, Bytes message) {
    co_return co_await client_.sendMessage(std::move(id), std::move(message), settings_.messageTimeout);
}

QCoro::Task<std::optional<TunnelSystemError>> TunnelProgramManagementPort::lastDisconnectError(std::string id) {
    co_return co_await client_.lastDisconnectError(std::move(id));
}

std::optional<std::uint64_t> TunnelProgramManagementPort::newestStart(const std::string& id) const {
    const auto it = newest_.find(id);
    return it == newest_.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
}

void TunnelProgramManagementPort::forget(const Watch* watch) {
    std::erase_if(watches_, [watch](const std::shared_ptr<Watch>& held) { return held.get() == watch; });
}

AsyncStream<TunnelStatusEvent> TunnelProgramManagementPort::statusStream(std::string id) {
    auto watch = std::make_shared<Watch>();
    watch->id = std::move(id);
    std::weak_ptr<Watch> weak = watch;
    std::shared_ptr<bool> alive = alive_;
    watch->events = QObject::connect(
        &client_, &TunnelServiceClient::statusChanged, &client_, [this, weak, alive](const TunnelStatusReport& report) {
            auto held = weak.lock();
            if (!held || !*alive || !held->ready || report.identifier != held->id) return;
            held->give(TunnelStatusEvent{{report.status, report.connectedDate}, newestStart(held->id)});
        });
    // The stream holds the watch only weakly: the port lets it go when the stream ends.
    watch->stream.onTermination([this, weak, alive] {
        auto held = weak.lock();
        if (!held) return;
        QObject::disconnect(held->events);
        held->cancel.cancel();
        if (*alive)
            detail::runOnThreadOf(&client_, [this, raw = held.get(), alive] {
                if (*alive) forget(raw);
            });
    });
    watches_.push_back(watch);
    AsyncStream<TunnelStatusEvent> stream = watch->stream;
    (void)follow(std::move(watch));
    return stream;
}

QCoro::Task<void> TunnelProgramManagementPort::follow(std::shared_ptr<Watch> watch) {
    std::shared_ptr<bool> alive = alive_;
    const CancelToken token = watch->cancel.token();
    while (*alive && !token.isCancelled()) {
        try {
            co_await client_.subscribe();
            if (!*alive || token.isCancelled()) co_return;
            const TunnelStatus status = co_await statusOf(watch->id);
            if (!*alive || token.isCancelled()) co_return;
            watch->ready = true;
            watch->give(TunnelStatusEvent{status, newestStart(watch->id)});
            co_return;
        } catch (const TunnelClientError& error) {
            qCInfo(Log::vpn()).noquote()
                << QStringLiteral("暂时读不到隧道状态，稍后重试：%1").arg(QString::fromUtf8(error.what()));
        }
        if (!*alive) co_return;
        if (co_await sleeper_.sleepQuietly(settings_.streamRetryDelay, token) == SleepOutcome::Cancelled) co_return;
    }
}

QCoro::Task<void> TunnelProgramManagementPort::reread(std::shared_ptr<Watch> watch) {
    std::shared_ptr<bool> alive = alive_;
    try {
        const TunnelStatus status = co_await statusOf(watch->id);
        if (!*alive || watch->cancel.isCancelled()) co_return;
        if (!watch->last || watch->last->status != status) {
            watch->give(TunnelStatusEvent{status, newestStart(watch->id)});
        }
    } catch (const TunnelClientError& error) {
        qCInfo(Log::vpn()).noquote()
            << QStringLiteral("恢复状态订阅后读不到隧道状态：%1").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace qiv
