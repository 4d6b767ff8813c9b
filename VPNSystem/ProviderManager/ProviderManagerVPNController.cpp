#include "VPNSystem/ProviderManager/ProviderManagerVPNController.h"

#include "CoreKit/Log.h"
#include "VPNSystem/Manager/TunnelManagerError.h"
#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNKit/Runtime/TunnelDisconnectReasonReader.h"
#include "VPNKit/Runtime/TunnelFailureClassifier.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelProbe.h"
#include "VPNKit/Runtime/TunnelRenewalGuard.h"

#include <algorithm>

namespace qiv {

namespace {

using Step = TunnelConnectFlow::Step;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString describe(const std::optional<TunnelProbeOutcome>& outcome) {
    if (!outcome) return QStringLiteral("无");
    return QString::fromStdString(outcome->toJSON(false).dump());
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

std::shared_ptr<ProviderManagerVPNController> ProviderManagerVPNController::make(Dependencies dependencies,
                                                                                 std::string providerBundleIdentifier,
                                                                                 const std::filesystem::path& directory,
                                                                                 XrayConfigBuilder::LogLevel logLevel) {
    return std::shared_ptr<ProviderManagerVPNController>(new ProviderManagerVPNController(
        std::move(dependencies), std::move(providerBundleIdentifier), directory, logLevel));
}

ProviderManagerVPNController::~ProviderManagerVPNController() {
    std::vector<OneShot<bool>> waiting;
    {
        std::lock_guard guard(followers_->lock);
        waiting = std::exchange(followers_->waiting, {});
    }
    for (auto& shot : waiting) shot.cancel();  // open status streams end
}

ProviderManagerVPNController::ProviderManagerVPNController(Dependencies dependencies,
                                                           std::string providerBundleIdentifier,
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

std::int64_t ProviderManagerVPNController::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

std::int64_t ProviderManagerVPNController::raiseGeneration() {
    std::lock_guard guard(lock_);
    return ++generation_;
}

bool ProviderManagerVPNController::isCurrent(std::int64_t token, const CancelToken& cancel) const {
    return generation() == token && !cancel.isCancelled();
}

double ProviderManagerVPNController::secondsSince(Nanoseconds start) const {
    return std::chrono::duration<double>(clock_.uptime() - start).count();
}

// MARK: - Managers

bool ProviderManagerVPNController::isOwn(const TunnelVPNConfiguration& configuration) const {
    return configuration.protocolConfiguration.providerBundleIdentifier == providerBundleIdentifier_;
}

ProviderManagerVPNController::Handle ProviderManagerVPNController::handle(LoadedTunnelConfiguration loaded) const {
    auto session =
        std::make_shared<TunnelProgramSession>(port_, sleeper_, loaded.configuration.identifier, loaded.status);
    return std::make_shared<TunnelProgramManagerHandle>(std::move(loaded.configuration), std::move(session));
}

void ProviderManagerVPNController::cache(Handle manager) {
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

QCoro::Task<std::optional<LoadedTunnelConfiguration>> ProviderManagerVPNController::loadUniqueManager() {
    auto keep = shared_from_this();
    std::vector<LoadedTunnelConfiguration> loaded = co_await port_.loadAll();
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
            co_await port_.remove(id);
        } catch (...) {
            // the next one is still tried
        }
    }
    co_return kept;
}

QCoro::Task<ProviderManagerVPNController::Handle> ProviderManagerVPNController::existingManager() {
    auto keep = shared_from_this();
    {
        std::lock_guard guard(lock_);
        if (cachedManager_) co_return cachedManager_;
    }
    auto found = co_await loadUniqueManager();
    if (!found) co_return Handle();
    Handle manager = handle(std::move(*found));
    cache(manager);
    co_return manager;
}

QCoro::Task<ProviderManagerVPNController::Handle> ProviderManagerVPNController::existingManagerOrNone() {
    auto keep = shared_from_this();
    try {
        co_return co_await existingManager();
    } catch (const std::exception& error) {
        qCWarning(Log::vpn()).noquote() << QStringLiteral("读取 VPN 配置失败：%1").arg(QString::fromUtf8(error.what()));
        co_return Handle();
    }
}

QCoro::Task<ProviderManagerVPNController::Handle> ProviderManagerVPNController::preparedManager(
    std::string serverAddress) {
    auto keep = shared_from_this();
    std::optional<LoadedTunnelConfiguration> found;
    try {
        found = co_await loadUniqueManager();
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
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
        const std::string saved = (co_await port_.save(std::move(configuration))).configuration.identifier;
        for (auto& candidate : co_await port_.loadAll()) {
            if (candidate.configuration.identifier == saved) reloaded = std::move(candidate);
        }
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    if (!reloaded) {
        // Removed by someone else between the save and the reload.
        throw mapTunnelManagerError(std::make_exception_ptr(
            TunnelManagerError(TunnelManagerError::ConfigurationStale, "VPN 配置已变更，请重试")));
    }
    Handle manager = handle(std::move(*reloaded));
    cache(manager);
    co_return manager;
}

QCoro::Task<bool> ProviderManagerVPNController::hasPermission() {
    auto keep = shared_from_this();
    try {
        const auto records = co_await port_.loadAll();
        co_return std::any_of(records.begin(), records.end(), [this](const auto& r) { return isOwn(r.configuration); });
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> ProviderManagerVPNController::requestPermission(CancelToken token) {
    auto keep = shared_from_this();
    token.throwIfCancelled();
    (void)co_await preparedManager(localizedDescription);
}

// MARK: - Configuration

std::string ProviderManagerVPNController::makeXrayConfigJSON(const TunnelProfile& profile,
                                                             XrayConfigBuilder::LogLevel logLevel) {
    try {
        return XrayConfigBuilder::build(profile, XrayConfigBuilder::InboundMode::tun(profile.tunnel.mtu), logLevel);
    } catch (const XrayConfigBuilder::BuildError& error) {
        qCCritical(Log::vpn()).noquote() << QStringLiteral("生成 Xray 配置失败：%1").arg(text(error.reason()));
        throw DomainError::vpnConfigurationFailed(error.reason());
    }
}

void ProviderManagerVPNController::writeSharedConfig(const TunnelProfile& profile, std::string xrayJSON,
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
    exitIPContext_ =
        ExitIPContext{std::move(configId), profile.exitIPHost, profile.routing.routeType, profile.tunnel.ipv6Enabled};
}

VPNStatus ProviderManagerVPNController::map(const TunnelStatus& status, Date now) {
    return vpnStatusOf(status, now);
}

// MARK: - Connect

QCoro::Task<void> ProviderManagerVPNController::connect(TunnelProfile profile, CancelToken cancel) {
    auto keep = shared_from_this();
    std::string xrayJSON = makeXrayConfigJSON(profile, logLevel_);

    std::int64_t token = 0;
    {
        std::lock_guard config(configLock_);
        token = raiseGeneration();  // any older connect is superseded, even when the write fails
        writeSharedConfig(profile, std::move(xrayJSON), SharedTunnelConfig::makeConfigId());
    }

    const Handle manager = co_await preparedManager(profile.outbound.address);
    const std::shared_ptr<TunnelSessionControlling> session = manager->session();
    const Nanoseconds startTime = clock_.uptime();

    if (!isCurrent(token, cancel)) throw CancelledError();
    co_await stopIfRunning(session, token, cancel);
    if (!isCurrent(token, cancel)) throw CancelledError();

    std::uint64_t sequence = 0;
    try {
        sequence = co_await session->start(TunnelStartOptions{});
    } catch (...) {
        throw mapTunnelManagerError(std::current_exception());
    }
    qCInfo(Log::vpn()).noquote() << QStringLiteral("已请求启动隧道：%1").arg(text(profile.node.nodeId));

    const Nanoseconds flowStart = clock_.uptime();
    const double budget = totalTimeout - std::chrono::duration<double>(flowStart - startTime).count();
    const TunnelProbeParameters probe = effectiveProbe(profile);
    const double probeDuration = TunnelProbe::messageTimeout(probe).count();
    const double connectWait = std::max(std::min(budget, connectTimeout), 1.0);
    const double startGrace = std::min(connectWait, startGracePeriod);
    const auto graceDeadline = TunnelConnectFlow::credentialGraceDeadline(
        unixMilliseconds(profile.issuedAt), probe.credentialGraceSec, unixMilliseconds(serverNow_()));
    TunnelConnectFlow flow(connectWait, startGrace, budget, graceDeadline, probeDuration);

    Step step = flow.observe(session->status(), 0);
    for (;;) {
        step = flow.resolve(std::move(step), !isCurrent(token, cancel));
        switch (step.kind()) {
            case Step::Kind::StopAndThrow: {
                const DomainError error = *step.error();
                qCCritical(Log::vpn()).noquote()
                    << QStringLiteral("连接失败，停止隧道：%1").arg(QString::fromUtf8(error.code()));
                session->stop(sequence);
                throw error;
            }
            case Step::Kind::Fail: {
                const DomainError error = *step.error();
                qCCritical(Log::vpn()).noquote()
                    << QStringLiteral("隧道未能建立：%1").arg(QString::fromUtf8(error.userMessage()));
                throw error;
            }
            case Step::Kind::Wait:
                if (co_await sleeper_.sleepQuietly(pollInterval, cancel) == SleepOutcome::Cancelled) {
                    step = flow.cancel();
                } else {
                    step = flow.observe(session->status(), secondsSince(flowStart));
                }
                break;
            case Step::Kind::Probe: {
                const double wait = std::max(std::min(probeDuration, totalTimeout - secondsSince(startTime)), 1.0);
                const auto outcome = co_await requestProbe(session, wait);
                qCInfo(Log::vpn()).noquote() << QStringLiteral("隧道内探测结果：%1").arg(describe(outcome));
                const double elapsed = secondsSince(flowStart);
                step = outcome ? flow.probeFinished(*outcome, session->status(), elapsed)
                               : flow.probeUnanswered(session->status(), elapsed);
                break;
            }
            case Step::Kind::ReadFailureReason: {
                const auto error = co_await session->lastDisconnectError();
                step = flow.failureReasonRead(TunnelFailureClassifier::classifyFailedStart(error));
                break;
            }
            case Step::Kind::Succeed: co_return;
            case Step::Kind::StopAndCancel:
                qCInfo(Log::vpn()) << "连接已取消，停止隧道";
                session->stop(sequence);
                throw CancelledError();
        }
    }
}

QCoro::Task<void> ProviderManagerVPNController::stopIfRunning(std::shared_ptr<TunnelSessionControlling> session,
                                                              std::int64_t token, CancelToken cancel) {
    auto keep = shared_from_this();
    if (isDown(session->status())) co_return;
    session->stop();  // an earlier tunnel, whichever start it came from
    const Nanoseconds deadline = clock_.uptime() + durationFromSeconds(stopWait);
    while (clock_.uptime() < deadline && !isDown(session->status())) {
        if (!isCurrent(token, cancel)) throw CancelledError();
        co_await sleeper_.sleep(pollInterval, cancel);
    }
    // Still up after the wait: the start is sent anyway.
}

QCoro::Task<std::optional<TunnelProbeOutcome>> ProviderManagerVPNController::requestProbe(
    std::shared_ptr<TunnelSessionControlling> session, double timeout) {
    const auto reply = decodeReply(co_await session->sendMessage(TunnelMessage{TunnelMessage::Kind::Probe}.encoded(),
                                                                 durationFromSeconds(timeout)));
    if (!reply) co_return std::nullopt;
    if (const auto* probe = std::get_if<TunnelMessageResponse::Probe>(&reply->value)) co_return probe->outcome;
    // Any other reply (a failure, a reply to another request) says nothing
    // about the node: it counts as no answer, not as a pass.
    co_return std::nullopt;
}

// MARK: - Renewal

QCoro::Task<bool> ProviderManagerVPNController::updateActiveProfile(TunnelProfile profile, std::int64_t generation) {
    auto keep = shared_from_this();
    std::string xrayJSON = makeXrayConfigJSON(profile, logLevel_);
    const Handle manager = co_await existingManagerOrNone();
    if (!manager) co_return false;
    const auto session = manager->session();
    const bool connected = session->status() == TunnelConnectionStatus::Connected;
    if (!writeRenewedConfig(profile, std::move(xrayJSON), generation, connected)) co_return false;

    const auto reply = decodeReply(co_await session->sendMessage(
        TunnelMessage{TunnelMessage::Kind::ReloadConfiguration}.encoded(), durationFromSeconds(probeMessageTimeout)));
    if (!reply || !std::holds_alternative<TunnelMessageResponse::Reloaded>(reply->value)) {
        const QString seen = reply ? QString::fromUtf8(reinterpret_cast<const char*>(reply->encoded().data()),
                                                       static_cast<qsizetype>(reply->encoded().size()))
                                   : QStringLiteral("无");
        qCWarning(Log::vpn()).noquote() << QStringLiteral("扩展未确认重新加载配置：%1").arg(seen);
    }
    co_return true;  // the file is written whether or not the tunnel confirmed it
}

bool ProviderManagerVPNController::writeRenewedConfig(const TunnelProfile& profile, std::string xrayJSON,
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

// MARK: - Status

QCoro::Task<std::optional<ActiveTunnelSummary>> ProviderManagerVPNController::activeTunnelSummary() {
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
    }
    co_return summary;
}

QCoro::Task<std::optional<TunnelDisconnectReason>> ProviderManagerVPNController::lastDisconnectReason() {
    auto keep = shared_from_this();
    const Handle manager = co_await existingManagerOrNone();
    if (!manager) co_return std::nullopt;
    co_return TunnelDisconnectReasonReader::reason(co_await manager->session()->lastDisconnectError());
}

QCoro::Task<VPNStatus> ProviderManagerVPNController::currentStatus() {
    auto keep = shared_from_this();
    const Handle manager = co_await existingManagerOrNone();
    if (!manager) co_return VPNStatus::invalid();
    const auto session = manager->session();
    co_return map({session->status(), session->connectedDate()}, clock_.now());
}

AsyncStream<VPNStatus> ProviderManagerVPNController::statusStream() {
    AsyncStream<VPNStatus> out(AsyncStream<VPNStatus>::Buffering::newest(statusBuffer));
    (void)relayStatus(weak_from_this(), followers_, out);
    return out;
}

QCoro::Task<void> ProviderManagerVPNController::relayStatus(std::weak_ptr<ProviderManagerVPNController> weak,
                                                            std::shared_ptr<Followers> followers,
                                                            AsyncStream<VPNStatus> out) {
    if (auto self = weak.lock()) {
        (void)co_await self->existingManagerOrNone();  // caches the own configuration when there is one
    }
    bool reportedNone = false;
    for (;;) {
        if (out.isTerminated()) co_return;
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
        std::optional<AsyncStream<TunnelStatus>> source;
        if (auto self = weak.lock()) source = self->port_.statusStream(*id);
        if (!source) break;
        out.onTermination([source = *source, changed] {
            source.cancel();
            changed.cancel();
        });
        OneShot<bool> moved(false);
        (void)[](OneShot<bool> shot, AsyncStream<TunnelStatus> stream, OneShot<bool> done)->QCoro::Task<void> {
            co_await shot;
            stream.cancel();
            done.resolve(true);
        }
        (changed, *source, moved);
        while (auto status = co_await source->next()) {
            auto self = weak.lock();
            if (!self) break;
            if (!out.yield(map(*status, self->clock_.now()))) break;
        }
        if (weak.expired()) break;
        co_await moved;  // the program ended the stream: wait for the next configuration
    }
    out.finish();
}

// MARK: - Disconnect

QCoro::Task<void> ProviderManagerVPNController::disconnect() {
    auto keep = shared_from_this();
    raiseGeneration();
    const Handle manager = co_await existingManagerOrNone();
    if (manager) manager->session()->stop();
}

QCoro::Task<void> ProviderManagerVPNController::disconnectAndRemoveConfiguration() {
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
