#include "VPNSystem/SharedFileRoad/SharedFileVPNController.h"

#include "CoreKit/Log.h"
#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelRenewalGuard.h"
#include "VPNSystem/Connect/TunnelStartSupervision.h"
#include "VPNSystem/Manager/TunnelManagerError.h"

#include <algorithm>

namespace qiv {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

std::optional<TunnelMessageResponse> decodeReply(const std::optional<Bytes>& bytes) {
    if (!bytes) return std::nullopt;
    try {
        return TunnelMessageResponse::decode(std::span<const std::uint8_t>(*bytes));
    } catch (...) {
        return std::nullopt;  // not a message: as good as no answer
    }
}

bool isDown(TunnelConnectionStatus status) {
    return status == TunnelConnectionStatus::Invalid || status == TunnelConnectionStatus::Disconnected;
}

}  // namespace

std::shared_ptr<SharedFileVPNController> SharedFileVPNController::make(Dependencies dependencies,
                                                                       std::string providerBundleIdentifier,
                                                                       const std::filesystem::path& directory,
                                                                       XrayConfigBuilder::LogLevel logLevel) {
    return std::shared_ptr<SharedFileVPNController>(
        new SharedFileVPNController(std::move(dependencies), std::move(providerBundleIdentifier), directory, logLevel));
}

SharedFileVPNController::~SharedFileVPNController() {
    lifetime_.end();  // before the streams below wake, so that they end instead of looking again
    std::vector<OneShot<bool>> waiting;
    {
        std::lock_guard guard(followers_->lock);
        waiting = std::exchange(followers_->waiting, {});
    }
    for (auto& shot : waiting) shot.cancel();  // open status streams end
}

SharedFileVPNController::SharedFileVPNController(Dependencies dependencies, std::string providerBundleIdentifier,
                                                 const std::filesystem::path& directory,
                                                 XrayConfigBuilder::LogLevel logLevel)
    : port_(dependencies.port),
      clock_(dependencies.clock),
      sleeper_(dependencies.sleeper),
      serverNow_(std::move(dependencies.serverNow)),
      providerBundleIdentifier_(std::move(providerBundleIdentifier)),
      // The tunnel program takes only an absolute path without "." or "..".
      configStore_(std::filesystem::absolute(directory).lexically_normal()),
      logLevel_(logLevel) {}

std::int64_t SharedFileVPNController::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

std::int64_t SharedFileVPNController::raiseGeneration() {
    std::lock_guard guard(lock_);
    return ++generation_;
}

bool SharedFileVPNController::isCurrent(std::int64_t token, const CancelToken& cancel) const {
    return generation() == token && !cancel.isCancelled();
}

// Managers

bool SharedFileVPNController::isOwn(const TunnelVPNConfiguration& configuration) const {
    return configuration.protocolConfiguration.providerBundleIdentifier == providerBundleIdentifier_;
}

SharedFileVPNController::Handle SharedFileVPNController::handle(LoadedTunnelConfiguration loaded) const {
    auto session =
        std::make_shared<TunnelProgramSession>(port_, sleeper_, loaded.configuration.identifier, loaded.status);
    return std::make_shared<TunnelProgramManagerHandle>(std::move(loaded.configuration), std::move(session));
}

void SharedFileVPNController::cache(Handle manager) {
    const std::string id = manager->configuration().identifier;
    {
        std::lock_guard guard(lock_);
        cachedManager_ = std::move(manager);
    }
    std::vector<OneShot<bool>> waiting;
    {
        std::lock_guard guard(followers_->lock);
        if (followers_->managerId == id) return;
        followers_->managerId = id;
        waiting = std::exchange(followers_->waiting, {});
    }
    for (auto& shot : waiting) shot.resolve(true);
}

QCoro::Task<std::optional<LoadedTunnelConfiguration>> SharedFileVPNController::loadUniqueManager() {
    const auto alive = lifetime_.watch();
    TunnelManagementPort& port = port_;  // outlives the controller
    std::vector<LoadedTunnelConfiguration> loaded = co_await port.loadAll();
    if (!alive) co_return std::nullopt;
    std::optional<LoadedTunnelConfiguration> kept;
    std::vector<std::string> extra;
    for (auto& entry : loaded) {
        if (!isOwn(entry.configuration)) continue;  // another program's configuration is never ours to take
        if (!kept) {
            kept = std::move(entry);
        } else {
            extra.push_back(entry.configuration.identifier);
        }
    }
    for (const auto& id : extra) {
        try {
            co_await port.remove(id);
        } catch (...) {
            // the next one is still tried
        }
    }
    co_return kept;
}

QCoro::Task<SharedFileVPNController::Handle> SharedFileVPNController::existingManager() {
    const auto alive = lifetime_.watch();
    {
        std::lock_guard guard(lock_);
        // A copy: co_return of a member would move the cache out of it.
        if (Handle cached = cachedManager_) co_return cached;
    }
    auto found = co_await loadUniqueManager();
    if (!alive || !found) co_return Handle();
    Handle manager = handle(std::move(*found));
    cache(manager);
    co_return manager;
}

QCoro::Task<SharedFileVPNController::Handle> SharedFileVPNController::existingManagerOrNone() {
    try {
        co_return co_await existingManager();
    } catch (const std::exception& error) {
        qCWarning(Log::vpn()).noquote() << QStringLiteral("读取 VPN 配置失败：%1").arg(QString::fromUtf8(error.what()));
        co_return Handle();
    }
}

QCoro::Task<SharedFileVPNController::Handle> SharedFileVPNController::preparedManager(std::string serverAddress) {
    const auto alive = lifetime_.watch();
    TunnelManagementPort& port = port_;  // outlives the controller
    std::optional<LoadedTunnelConfiguration> found;
    try {
        found = co_await loadUniqueManager();
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    if (!alive) throw CancelledError();
    TunnelVPNConfiguration configuration = found.value_or(LoadedTunnelConfiguration{}).configuration;
    TunnelVPNProtocolConfiguration& protocol = configuration.protocolConfiguration;
    protocol.providerBundleIdentifier = providerBundleIdentifier_;
    protocol.serverAddress = std::move(serverAddress);
    protocol.disconnectOnSleep = false;
    // No start options: the tunnel program finds the shared file by this
    // entry, which replaces the whole provider configuration.
    protocol.providerConfiguration = SharedTunnelConfigStore::providerConfiguration(configStore_.directory());
    configuration.localizedDescription = localizedDescription;
    configuration.enabled = true;

    std::optional<LoadedTunnelConfiguration> reloaded;
    try {
        const std::string saved = (co_await port.save(std::move(configuration))).configuration.identifier;
        for (auto& candidate : co_await port.loadAll()) {
            if (candidate.configuration.identifier == saved) reloaded = std::move(candidate);
        }
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    if (!alive) throw CancelledError();
    if (!reloaded) {
        // Removed by someone else between the save and the reload.
        throw mapTunnelManagerError(std::make_exception_ptr(
            TunnelManagerError(TunnelManagerError::ConfigurationStale, "VPN 配置已变更，请重试")));
    }
    Handle manager = handle(std::move(*reloaded));
    cache(manager);
    co_return manager;
}

QCoro::Task<bool> SharedFileVPNController::hasPermission() {
    const auto alive = lifetime_.watch();
    try {
        const auto records = co_await port_.loadAll();
        if (!alive) co_return false;
        co_return std::any_of(records.begin(), records.end(), [this](const auto& r) { return isOwn(r.configuration); });
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> SharedFileVPNController::requestPermission(CancelToken token) {
    token.throwIfCancelled();
    (void)co_await preparedManager(localizedDescription);
}

// Configuration

std::string SharedFileVPNController::makeXrayConfigJSON(const TunnelProfile& profile,
                                                        XrayConfigBuilder::LogLevel logLevel) {
    try {
        return XrayConfigBuilder::build(profile, XrayConfigBuilder::InboundMode::tun(profile.tunnel.mtu), logLevel);
    } catch (const XrayConfigBuilder::BuildError& error) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("生成 Xray 配置失败：%1").arg(text(error.reason()));
        throw DomainError::vpnConfigurationFailed(error.reason());
    }
}

void SharedFileVPNController::writeSharedConfig(const TunnelProfile& profile, std::string xrayJSON,
                                                std::string configId) {
    const Date now = clock_.now();
    const Date localExpiresAt = now + std::chrono::duration_cast<Date::duration>(profile.expiresAt - serverNow_());
    const auto config = SharedTunnelConfig::fromProfile(profile, std::move(xrayJSON), localExpiresAt, now, configId);
    try {
        configStore_.save(config);
    } catch (const std::exception& error) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("写入共享配置失败：%1").arg(QString::fromUtf8(error.what()));
        throw DomainError::vpnConfigurationFailed("写入连接配置失败");
    }
    exitIPContext_ = ExitIPContext{std::move(configId), profile.exitIPHost, profile.routing.routeType,
                                   profile.tunnel.ipv6Enabled, profile.match.mode};
}

VPNStatus SharedFileVPNController::map(const TunnelStatus& status, Date now) {
    return vpnStatusOf(status, now);
}

// Connect

QCoro::Task<void> SharedFileVPNController::connect(TunnelProfile profile, CancelToken cancel) {
    const auto alive = lifetime_.watch();
    // Taken now: the supervision may run after the controller was let go.
    const TunnelStartSupervision::Environment environment{clock_, sleeper_, serverNow_, pollInterval};
    std::string xrayJSON = makeXrayConfigJSON(profile, logLevel_);

    std::int64_t token = 0;
    {
        std::lock_guard config(configLock_);
        token = raiseGeneration();  // any older connect is superseded, even when the write fails
        writeSharedConfig(profile, std::move(xrayJSON), SharedTunnelConfig::makeConfigId());
    }

    const Handle manager = co_await preparedManager(profile.outbound.address);
    if (!alive) throw CancelledError();
    const std::shared_ptr<TunnelSessionControlling> session = manager->session();
    const Nanoseconds startTime = clock_.uptime();

    if (!isCurrent(token, cancel)) throw CancelledError();
    co_await stopIfRunning(session, token, cancel);
    if (!alive || !isCurrent(token, cancel)) throw CancelledError();

    std::uint64_t sequence = 0;
    try {
        sequence = co_await session->start(TunnelStartOptions{});
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    qCInfo(Log::vpn()).noquote() << QStringLiteral("已请求启动隧道：%1").arg(text(profile.node.nodeId));

    // A controller let go of meanwhile counts as a newer request: the supervision stops what was started.
    co_await TunnelStartSupervision::run(
        TunnelStartSupervision::Attempt{
            .session = session,
            .profile = std::move(profile),
            .startSequence = sequence,
            .startedAt = startTime,
            .timeLimit = totalTimeout,
            .isSuperseded = [this, alive, token] { return !alive || generation() != token; },
            .cancel = cancel,
            .policy = {.leastBudget = std::nullopt, .cancelledLine = "连接已取消，停止隧道"},
        },
        environment);
}

QCoro::Task<void> SharedFileVPNController::stopIfRunning(std::shared_ptr<TunnelSessionControlling> session,
                                                         std::int64_t token, CancelToken cancel) {
    const auto alive = lifetime_.watch();
    if (isDown(session->status())) co_return;
    session->stop();  // an earlier tunnel, whichever start it came from
    const Nanoseconds deadline = clock_.uptime() + stopWait;
    while (clock_.uptime() < deadline && !isDown(session->status())) {
        if (!isCurrent(token, cancel)) throw CancelledError();
        co_await sleeper_.sleep(pollInterval, cancel);
        if (!alive) throw CancelledError();
    }
    // Still up after the wait: the start is sent anyway.
}

// Renewal

QCoro::Task<bool> SharedFileVPNController::updateActiveProfile(TunnelProfile profile, std::int64_t generation) {
    const auto alive = lifetime_.watch();
    std::string xrayJSON = makeXrayConfigJSON(profile, logLevel_);
    const Handle manager = co_await existingManagerOrNone();
    if (!alive || !manager) co_return false;
    const auto session = manager->session();
    const bool connected = session->status() == TunnelConnectionStatus::Connected;
    if (!writeRenewedConfig(profile, std::move(xrayJSON), generation, connected)) co_return false;

    const auto reply = decodeReply(co_await session->sendMessage(
        TunnelMessage{TunnelMessage::Kind::ReloadConfiguration}.encoded(), probeMessageTimeout));
    if (!reply || !std::holds_alternative<TunnelMessageResponse::Reloaded>(reply->value)) {
        const QString seen = reply ? QString::fromUtf8(reinterpret_cast<const char*>(reply->encoded().data()),
                                                       static_cast<qsizetype>(reply->encoded().size()))
                                   : QStringLiteral("无");
        qCWarning(Log::vpn()).noquote() << QStringLiteral("扩展未确认重新加载配置：%1").arg(seen);
    }
    co_return true;  // the file is written whether or not the tunnel confirmed it
}

bool SharedFileVPNController::writeRenewedConfig(const TunnelProfile& profile, std::string xrayJSON,
                                                 std::int64_t expectedGeneration, bool isConnected) {
    std::lock_guard config(configLock_);
    std::optional<SharedTunnelConfig> existing;
    try {
        existing = configStore_.load();
    } catch (...) {
        // missing or unreadable: nothing to renew
    }
    const auto rejection =
        TunnelRenewalGuard::check(expectedGeneration, generation(), isConnected, existing, profile.accountId);
    if (rejection) {
        qCWarning(Log::vpn()).noquote() << QStringLiteral("放弃写回续取的连接配置：%1")
                                               .arg(QString::fromUtf8(TunnelRenewalGuard::name(*rejection)));
        return false;
    }
    writeSharedConfig(profile, std::move(xrayJSON), SharedTunnelConfig::renewalConfigId(*existing));
    return true;
}

// Status

QCoro::Task<std::optional<ActiveTunnelSummary>> SharedFileVPNController::activeTunnelSummary() {
    std::lock_guard config(configLock_);
    SharedTunnelConfig stored;
    try {
        stored = configStore_.load();
    } catch (...) {
        co_return std::nullopt;
    }
    std::optional<ExitIPContext> context;
    if (exitIPContext_ && exitIPContext_->configId == stored.configId) context = exitIPContext_;
    ActiveTunnelSummary summary;
    summary.nodeId = stored.nodeId;
    summary.remainingSeconds = std::chrono::duration<double>(stored.profileExpiresAt - clock_.now()).count();
    summary.expiryReason = stored.expiryReason;
    summary.generation = generation();
    summary.accountId = stored.accountId;
    if (context) {
        summary.exitIPHost = context->exitIPHost;
        summary.routeType = context->routeType;
        summary.ipv6Tunneled = context->ipv6Tunneled;
        summary.matchMode = context->matchMode;
    }
    co_return summary;
}

QCoro::Task<std::optional<TunnelDisconnectReason>> SharedFileVPNController::lastDisconnectReason() {
    const Handle manager = co_await existingManagerOrNone();
    if (!manager) co_return std::nullopt;
    co_return TunnelDisconnectReasonReader::reason(co_await manager->session()->lastDisconnectError());
}

QCoro::Task<VPNStatus> SharedFileVPNController::currentStatus() {
    const auto alive = lifetime_.watch();
    const Handle manager = co_await existingManagerOrNone();
    if (!alive || !manager) co_return VPNStatus::invalid();
    const auto session = manager->session();
    co_return map({session->status(), session->connectedDate()}, clock_.now());
}

AsyncStream<VPNStatus> SharedFileVPNController::statusStream() {
    AsyncStream<VPNStatus> out(AsyncStream<VPNStatus>::Buffering::newest(statusBuffer));
    (void)relayStatus(followers_, out);
    return out;
}

QCoro::Task<void> SharedFileVPNController::relayStatus(std::shared_ptr<Followers> followers,
                                                       AsyncStream<VPNStatus> out) {
    const auto alive = lifetime_.watch();
    (void)co_await existingManagerOrNone();  // caches the own configuration when there is one
    bool reportedNone = false;
    for (;;) {
        if (out.isTerminated()) co_return;
        if (!alive) break;
        OneShot<bool> changed(false);  // decided when another configuration is cached, or the stream ends
        std::optional<std::string> id;
        {
            std::lock_guard guard(followers->lock);
            id = followers->managerId;
            followers->waiting.push_back(changed);
        }
        if (!id) {
            if (!reportedNone) out.yield(VPNStatus::invalid());
            reportedNone = true;
            out.onTermination([changed] { changed.cancel(); });
            co_await changed;
            continue;
        }
        // Only our own configuration's tunnel is followed, never another's.
        auto source = port_.statusStream(*id);
        out.onTermination([source, changed] {
            source.cancel();
            changed.cancel();
        });
        OneShot<bool> moved(false);
        (void)[](OneShot<bool> shot, AsyncStream<TunnelStatus> stream, OneShot<bool> done)->QCoro::Task<void> {
            co_await shot;
            stream.cancel();
            done.resolve(true);
        }
        (changed, source, moved);
        while (auto status = co_await source.next()) {
            if (!alive) break;
            if (!out.yield(map(*status, clock_.now()))) break;
        }
        if (!alive) break;
        co_await moved;  // the program ended the stream: wait for the next configuration
    }
    out.finish();
}

// Disconnect

QCoro::Task<void> SharedFileVPNController::disconnect() {
    // Kept alive, not just watched: a disconnect asked for reaches the tunnel even if the controller is let go.
    auto keep = shared_from_this();
    raiseGeneration();
    const Handle manager = co_await existingManagerOrNone();
    if (manager) manager->session()->stop();
}

QCoro::Task<void> SharedFileVPNController::disconnectAndRemoveConfiguration() {
    // Kept alive, not just watched: the stop reaches the tunnel even if the controller is let go.
    auto keep = shared_from_this();
    {
        std::lock_guard config(configLock_);
        raiseGeneration();
        configStore_.remove();  // the configuration and the disconnect marker; the VPN configuration stays
    }
    const Handle manager = co_await existingManagerOrNone();
    if (manager) manager->session()->stop();
    qCInfo(Log::vpn()) << "已删除共享连接配置并断开";
}

}  // namespace qiv
