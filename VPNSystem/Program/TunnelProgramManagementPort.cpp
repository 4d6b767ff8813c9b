#include "VPNSystem/Program/TunnelProgramManagementPort.h"

#include "CoreKit/Async/ThreadResumer.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Protocol/TunnelProtocol.h"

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
    AsyncStream<TunnelStatus> stream;
    CancelSource cancel;
    bool ready = false;  // the opening read is in; events from now on are newer than it
    std::optional<TunnelStatus> last;
    QMetaObject::Connection events;

    // The program repeats a status when it re-reads its tunnel; only changes are given.
    void give(TunnelStatus status) {
        if (last == status) return;
        last = status;
        stream.yield(std::move(status));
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
            const TunnelConnectionStatus status = watch->last->status;
            if (status == TunnelConnectionStatus::Invalid || status == TunnelConnectionStatus::Disconnected) continue;
            watch->give({TunnelConnectionStatus::Disconnected, std::nullopt});
        }
    });
    restored_ = QObject::connect(&client_, &TunnelServiceClient::statusStreamRestored, &client_, [this] {
        for (const auto& watch : std::vector(watches_)) {
            if (watch->ready) (void)reread(watch);
        }
    });
}

TunnelProgramManagementPort::~TunnelProgramManagementPort() {
    lifetime_.end();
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

QCoro::Task<std::vector<LoadedTunnelConfiguration>> TunnelProgramManagementPort::loadAll() {
    std::vector<LoadedTunnelConfiguration> loaded;
    try {
        for (auto& configuration : co_await client_.loadAll()) {
            TunnelStatus status = co_await client_.status(configuration.identifier);
            loaded.push_back({std::move(configuration), status});
        }
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
    co_return loaded;
}

QCoro::Task<LoadedTunnelConfiguration> TunnelProgramManagementPort::save(TunnelVPNConfiguration configuration) {
    // The program files every refused save as a failed write; what is wrong
    // with the configuration itself is known here and said so.
    if (auto problem = configuration.problem())
        throw TunnelManagerError(TunnelManagerError::ConfigurationInvalid, *problem);
    try {
        TunnelVPNConfiguration saved = co_await client_.save(std::move(configuration));
        TunnelStatus status = co_await client_.status(saved.identifier);
        co_return LoadedTunnelConfiguration{std::move(saved), status};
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

QCoro::Task<std::uint64_t> TunnelProgramManagementPort::start(std::string id, TunnelStartOptions options) {
    try {
        co_return co_await client_.start(std::move(id), std::move(options));
    } catch (const TunnelClientError& error) {
        throwMapped(error);
    }
}

QCoro::Task<void> TunnelProgramManagementPort::stop(std::string id, std::optional<std::uint64_t> startSequence) {
    try {
        if (!co_await client_.stop(std::move(id), startSequence)) {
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

void TunnelProgramManagementPort::forget(const Watch* watch) {
    std::erase_if(watches_, [watch](const std::shared_ptr<Watch>& held) { return held.get() == watch; });
}

AsyncStream<TunnelStatus> TunnelProgramManagementPort::statusStream(std::string id) {
    auto watch = std::make_shared<Watch>();
    watch->id = std::move(id);
    std::weak_ptr<Watch> weak = watch;
    const auto alive = lifetime_.watch();
    watch->events = QObject::connect(&client_, &TunnelServiceClient::statusChanged, &client_,
                                     [weak, alive](const TunnelStatusEvent& event) {
                                         auto held = weak.lock();
                                         if (!held || !alive || !held->ready || event.identifier != held->id) return;
                                         held->give(event.status);
                                     });
    // The stream holds the watch only weakly: the port lets it go when the stream ends.
    watch->stream.onTermination([this, weak, alive] {
        auto held = weak.lock();
        if (!held) return;
        QObject::disconnect(held->events);
        held->cancel.cancel();
        if (alive)
            detail::runOnThreadOf(&client_, [this, raw = held.get(), alive] {
                if (alive) forget(raw);
            });
    });
    watches_.push_back(watch);
    AsyncStream<TunnelStatus> stream = watch->stream;
    (void)follow(std::move(watch));
    return stream;
}

// Holds the watch until the stream opened, so its stream lives as long as this tries.
QCoro::Task<void> TunnelProgramManagementPort::follow(std::shared_ptr<Watch> watch) {
    const auto alive = lifetime_.watch();
    const CancelToken token = watch->cancel.token();
    while (alive && !token.isCancelled()) {
        try {
            co_await client_.subscribe();
            if (!alive || token.isCancelled()) co_return;
            const TunnelStatus status = co_await client_.status(watch->id);
            if (!alive || token.isCancelled()) co_return;
            watch->ready = true;
            watch->give(status);
            co_return;
        } catch (const TunnelClientError& error) {
            qCInfo(Log::vpn()).noquote()
                << QStringLiteral("暂时读不到隧道状态，稍后重试：%1").arg(QString::fromUtf8(error.what()));
        }
        if (!alive) co_return;
        if (co_await sleeper_.sleepQuietly(settings_.streamRetryDelay, token) == SleepOutcome::Cancelled) co_return;
    }
}

QCoro::Task<void> TunnelProgramManagementPort::reread(std::shared_ptr<Watch> watch) {
    const auto alive = lifetime_.watch();
    try {
        const TunnelStatus status = co_await client_.status(watch->id);
        if (!alive || watch->cancel.isCancelled()) co_return;
        watch->give(status);
    } catch (const TunnelClientError& error) {
        qCInfo(Log::vpn()).noquote()
            << QStringLiteral("恢复状态订阅后读不到隧道状态：%1").arg(QString::fromUtf8(error.what()));
    }
}

}  // namespace qiv
