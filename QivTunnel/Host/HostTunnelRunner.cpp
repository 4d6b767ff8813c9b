#include "QivTunnel/Host/HostTunnelRunner.h"

#include "QivTunnel/Service/TunnelStateLayout.h"

#include "CoreKit/Async/RunInBackground.h"
#include "CoreKit/Log.h"
#include "TunnelSupport/Loader/TunnelStartConfigLoader.h"
#include "TunnelSupport/Policy/KernelConfigPolicy.h"
#include "TunnelSupport/Store/RootTunnelConfigStore.h"
#include "QivTunnel/Host/CoreProcess.h"
#include "QivTunnel/Host/NetlinkSocket.h"
#include "QivTunnel/Host/ResolvedLinkDNS.h"
#include "QivTunnel/Host/ResolverFileTakeover.h"
#include "QivTunnel/Host/SharedConfigFolder.h"
#include "QivTunnel/Host/TunBoundProbeEngine.h"
#include "QivTunnel/Host/TunDevice.h"
#include "VPNKit/Config/SharedTunnelConfigStore.h"
#include "VPNKit/Control/TunnelConnectFlow.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"
#include "VPNKit/Health/LogindSleepSource.h"
#include "VPNKit/Health/NetlinkPathChangeSource.h"
#include "VPNKit/Health/TunnelExpiryPolicy.h"
#include "VPNKit/Health/TunnelHealthVerdict.h"
#include "VPNKit/Health/TunnelHealthVerdictHandler.h"
#include "VPNKit/Network/TunnelNetworkSettings.h"
#include "VPNKit/Runtime/TunnelMessage.h"
#include "VPNKit/Runtime/TunnelMessageResponse.h"
#include "VPNKit/Runtime/TunnelProbe.h"
#include "VPNKit/Runtime/TunnelProviderError.h"

#include <net/if.h>

#include <atomic>
#include <random>

#include <QtCore/QThreadPool>

namespace qiv {
namespace {

using Code = TunnelProviderError::Code;

// How long the start's probe stands for the tunnel's state.
constexpr Nanoseconds startProbeFreshness = std::chrono::seconds(1);

struct StartFailure {
    TunnelSystemError error;
};

[[noreturn]] void fail(Code code, const std::string& message) {
    throw StartFailure{TunnelProviderError::make(code, message)};
}

std::string randomName() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return ".tmp-" + std::to_string(generator());
}

// A start without options whose VPN configuration names a shared folder runs
// the configuration the owner's application wrote there.
bool startsFromSharedFolder(const TunnelStartRequest& request) {
    return (!request.options || request.options->empty()) && request.providerConfiguration &&
           request.providerConfiguration->is_object() &&
           request.providerConfiguration->contains(SharedTunnelConfigStore::providerConfigurationKey);
}

// The owner's shared folder of a start, checked afresh at every use; throws SharedConfigFolderError.
SharedConfigFolder sharedFolderOf(const TunnelStartRequest& request) {
    const auto directory = SharedTunnelConfigStore::directoryIn(request.providerConfiguration);
    if (!directory) throw SharedConfigFolderError("共享连接配置不可用：VPN 配置中的目录无效");
    return SharedConfigFolder::open(*directory, request.owner);
}

// The usable links, as the health monitor compares paths.
TunnelPathState currentPath(const std::string& ownLink) {
    TunnelPathState path;
    if (struct if_nameindex* links = ::if_nameindex()) {
        for (struct if_nameindex* link = links; link->if_index != 0; ++link) {
            const std::string name = link->if_name;
            if (name == "lo" || name == ownLink) continue;
            path.interfaces.push_back("other:" + name);
        }
        ::if_freenameindex(links);
    }
    path.isSatisfied = !path.interfaces.empty();
    return path;
}

}  // namespace

struct HostTunnelRunner::Running {
    SharedTunnelConfig config;
    bool fromSharedFolder = false;
    TunnelNetworkSettings settings;
    std::string coreConfiguration;
    HostJournal journal;
    std::unique_ptr<TunDevice> tun;
    std::unique_ptr<CoreProcess> core;
    std::shared_ptr<TunBoundProbeEngine> engine;
    std::shared_ptr<std::atomic<bool>> stopping = std::make_shared<std::atomic<bool>>(false);
    // The start's wait for its probe; a teardown ends it at once rather than
    // after the probe's own time limit, which can be many seconds.
    OneShot<std::optional<TunnelProbeOutcome>> probeWait{std::nullopt};
    // The start's pause before it probes a rejecting node again.
    CancelSource retryWait;
    // The probe that let the tunnel up, and when (uptime): the application's
    // own probe right after it gets its outcome rather than a second probe
    // of the same path a few milliseconds later.
    std::optional<std::pair<Nanoseconds, TunnelProbeOutcome>> startProbe;
    std::shared_ptr<TunnelHealthMonitor> monitor;
    std::unique_ptr<NetlinkPathChangeSource> pathSource;
    std::optional<Date> startedAt;
};

std::filesystem::path HostTunnelRunner::rootStoreDirectory(const std::filesystem::path& stateDir, uid_t owner) {
    return TunnelStateLayout(stateDir).rootStoreFolder(owner);
}

std::filesystem::path HostTunnelRunner::markerDirectory(const std::filesystem::path& stateDir, uid_t owner) {
    return TunnelStateLayout(stateDir).markerFolder(owner);
}

void HostTunnelRunner::useStoresOf(uid_t owner) {
    // Each user hands configurations over into a root store of their own; a
    // start reads only its owner's, and a verdict marks only the owner's.
    if (storesOwner_ == owner && loader_) return;
    if (const auto problem = TunnelStateLayout(options_.stateDir).prepareUserFolder(owner)) {
        qCWarning(Log::tunnel()).noquote() << QString::fromStdString("用户的隧道配置目录不可用：" + *problem);
    }
    loader_.reset();
    rootStore_ = std::make_unique<RootTunnelConfigStore>(rootStoreDirectory(options_.stateDir, owner), 0, randomName);
    markerStore_ = std::make_unique<TunnelDisconnectMarkerStore>(markerDirectory(options_.stateDir, owner));
    loader_ = std::make_unique<TunnelStartConfigLoader>(*rootStore_, markerStore_.get(), [](const std::string& text) {
        qCInfo(Log::tunnel()).noquote() << QString::fromStdString(text);
    });
    storesOwner_ = owner;
}

HostTunnelRunner::HostTunnelRunner(Options options, const Clock& clock, Sleeper& sleeper,
                                   TunnelHealthScheduling& scheduler, QObject* parent)
    : TunnelRunner(parent),
      options_(std::move(options)),
      clock_(clock),
      sleeper_(sleeper),
      scheduler_(scheduler),
      journalStore_(options_.stateDir) {
    // Counts from before a sleep say nothing about the network after it. One
    // watch for the runner's life: reaching the bus is no part of a connect.
    sleepSource_ = std::make_unique<LogindSleepSource>(
        [this](LogindSleepSource::Event event) {
            if (!running_ || !running_->monitor) return;
            if (event == LogindSleepSource::Event::Sleep) {
                running_->monitor->sleep();
            } else {
                running_->monitor->wake();
            }
        },
        options_.sleepBusAddress);
    sleepSource_->start();
}

HostTunnelRunner::~HostTunnelRunner() {
    shutdown();
}

std::vector<std::string> HostTunnelRunner::recoverHost(const std::filesystem::path& stateDir,
                                                       std::uint32_t routeTable) {
    HostJournalStore store(stateDir);
    return HostRecovery::recover(store, routeTable);
}

std::string HostTunnelRunner::linkName() const {
    return running_ && running_->tun ? running_->tun->name() : "";
}

qint64 HostTunnelRunner::corePid() const {
    return running_ && running_->core ? running_->core->pid() : 0;
}

void HostTunnelRunner::setStatus(TunnelConnectionStatus status) {
    if (status_ == status) return;
    status_ = status;
    Q_EMIT statusChanged();
}

QCoro::Task<void> HostTunnelRunner::start(TunnelStartRequest request) {
    const auto alive = lifetime_.watch();
    if (running_) teardown(std::nullopt);
    const std::uint64_t generation = ++generation_;
    currentStart_ = request;
    useStoresOf(request.owner);
    lastError_.reset();
    connectedDate_.reset();
    setStatus(TunnelConnectionStatus::Connecting);
    running_ = std::make_unique<Running>();
    Running& run = *running_;
    try {
        const Date now = clock_.now();
        std::optional<TunnelHealthVerdict> blocked;
        if (startsFromSharedFolder(request)) {
            run.fromSharedFolder = true;
            try {
                const SharedConfigFolder folder = sharedFolderOf(request);
                run.config = folder.loadConfig();
                // As a payload in start options: a core configuration the
                // policy refuses is no configuration to start with.
                run.coreConfiguration = KernelConfigPolicy::prepare(run.config.xrayConfigJSON);
                if (const auto marker = folder.loadMarker()) blocked = marker->startRejection(run.config, now);
            } catch (const SharedConfigFolderError& error) {
                fail(Code::ConfigMissing, error.what());
            } catch (const KernelConfigPolicy::Violation& violation) {
                fail(Code::ConfigMissing, violation.description());
            }
        } else {
            try {
                run.config = loader_->load(request.options, request.providerConfiguration).payload.config;
            } catch (const TunnelConfigTransport::ResolveError& error) {
                fail(Code::ConfigMissing, error.description());
            } catch (const RootTunnelConfigStoreError& error) {
                fail(Code::ConfigMissing, error.description());
            }
            blocked = markerStore_->startRejection(run.config, now);
        }
        if (blocked) throw StartFailure{TunnelHealthVerdicts::providerError(*blocked)};
        if (const auto expired = TunnelExpiryPolicy::startRejection(
                run.config.expiryReason, TunnelExpiryPolicy::remainingTime(now, run.config.profileExpiresAt))) {
            fail(TunnelProviderError::expiryCode(run.config.expiryReason), *expired);
        }
        // A shared file's configuration passed the policy as it was read.
        if (run.coreConfiguration.empty()) {
            try {
                run.coreConfiguration = KernelConfigPolicy::prepare(run.config.xrayConfigJSON);
            } catch (const KernelConfigPolicy::Violation& violation) {
                fail(Code::EngineStart, violation.description());
            }
        }
        const auto identity = CoreProcess::lookUpUser(options_.coreUser);
        if (!identity) fail(Code::EngineStart, "代理核心的运行用户不存在或是 root：" + options_.coreUser);
        run.settings = TunnelNetworkSettingsFactory::makeSettings(run.config);
        // Refused before the host changes: these texts end up in the resolver
        // file every user reads.
        if (run.settings.dns) {
            for (const auto& server : run.settings.dns->servers) {
                if (!ResolverFileTakeover::isServerAddress(server))
                    fail(Code::NetworkSettings, "DNS 服务器不是 IP 地址");
            }
        }

        try {
            run.tun = std::make_unique<TunDevice>(TunDevice::open(options_.linkNamePattern));
            run.journal = HostJournal{run.tun->name(), options_.routeTable, identity->uid, std::nullopt, std::nullopt};
            journalStore_.save(run.journal);
            run.tun->configure(run.settings);
            HostRouting::install({options_.routeTable, identity->uid, run.tun->index(), run.settings.ipv6.has_value()});
        } catch (const std::exception& error) {
            fail(Code::NetworkSettings, std::string("网络设置失败：") + error.what());
        }

        run.core = std::make_unique<CoreProcess>(options_.corePath.string(), *identity);
        connect(run.core.get(), &CoreProcess::exited, this,
                [this](int, bool, const QString& reason) { coreExited(reason); });
        std::string coreError;
        if (!run.core->start(run.tun->fd(), run.coreConfiguration, &coreError)) fail(Code::EngineStart, coreError);
        run.startedAt = clock_.now();
        qCInfo(Log::tunnel()).noquote() << "代理核心已启动于" << QString::fromStdString(run.tun->name());

        run.engine = std::make_shared<TunBoundProbeEngine>(run.tun->name());
        std::optional<TunnelProbeOutcome> outcome;
        while (true) {
            outcome = co_await probeOnce(run);
            // Stopped or replaced while the probe ran: whoever did it tore down
            // (and a late outcome of the abandoned probe is dropped).
            if (!alive || generation != generation_ || !running_ || running_->stopping->load() || !outcome) co_return;
            if (outcome->kind() != TunnelProbeOutcome::Kind::Rejected || !withinCredentialGrace(run.config)) break;
            qCInfo(Log::tunnel()).noquote() << "隧道探测被节点拒绝，凭据可能尚未生效：稍后再试";
            const auto paused = co_await sleeper_.sleepQuietly(TunnelConnectFlow::probeRetryInterval,
                                                               running_->retryWait.token());
            if (!alive || paused != SleepOutcome::Elapsed || generation != generation_ || !running_) co_return;
        }
        if (!outcome->isPassed() && outcome->kind() != TunnelProbeOutcome::Kind::Unsupported) {
            const bool rejected = outcome->kind() == TunnelProbeOutcome::Kind::Rejected;
            fail(rejected ? Code::ConnectionInvalid : Code::NodeUnreachable,
                 rejected ? "隧道探测被节点拒绝" : "隧道探测未通过：节点无法访问");
        }

        if (outcome->isPassed()) run.startProbe = std::pair{clock_.uptime(), *outcome};
        try {
            switchDNS();
        } catch (const std::exception& error) {
            fail(Code::NetworkSettings, std::string("DNS 设置失败：") + error.what());
        }
        connectedDate_ = clock_.now();
        startHealthMonitor();
        setStatus(TunnelConnectionStatus::Connected);
    } catch (const StartFailure& failure) {
        if (generation == generation_) {
            qCWarning(Log::tunnel()).noquote() << "隧道启动失败：" << QString::fromStdString(failure.error.description);
            teardown(failure.error);
        }
    }
}

QCoro::Task<std::optional<TunnelProbeOutcome>> HostTunnelRunner::probeOnce(Running& run) {
    // A fresh wait per probe: a teardown cancels the one in progress.
    run.probeWait = OneShot<std::optional<TunnelProbeOutcome>>{std::nullopt};
    const auto engine = run.engine;
    const auto stopping = run.stopping;
    const auto parameters = run.config.probe;
    const auto probeWait = run.probeWait;
    QThreadPool::globalInstance()->start([engine, stopping, parameters, probeWait] {
        try {
            probeWait.resolve(TunnelProbe::run(*engine, parameters, [stopping] { return stopping->load(); }));
        } catch (...) {
            probeWait.fail(std::current_exception());
        }
    });
    co_return co_await probeWait;
}

bool HostTunnelRunner::withinCredentialGrace(const SharedTunnelConfig& config) const {
    if (!config.credentialIssuedAt) return false;
    return TunnelConnectFlow::credentialGraceDeadline(*config.credentialIssuedAt,
                                                      std::chrono::seconds(config.probe.credentialGraceSec),
                                                      clock_.now())
        .has_value();
}

void HostTunnelRunner::switchDNS() {
    Running& run = *running_;
    if (!run.settings.dns || run.settings.dns->servers.empty()) {
        qCInfo(Log::tunnel()) << "配置没有 DNS 服务器：不改动 DNS";
        return;
    }
    const auto& servers = run.settings.dns->servers;
    const auto decision =
        options_.useResolved
            ? DNSOwnership::decide(DNSOwnership::observe(options_.resolverFile.string()))
            : DNSOwnership{DNSOwnership::Way::ResolverFile, "未启用 systemd-resolved：接管 resolv.conf"};
    qCInfo(Log::tunnel()).noquote() << QString::fromStdString(decision.why);
    if (decision.way == DNSOwnership::Way::Resolved) {
        run.journal.resolvedLink = run.tun->index();
        journalStore_.save(run.journal);
        ResolvedLinkDNS::apply(run.tun->index(), servers);
        return;
    }
    // A file that can only name IPv4 servers when IPv6 is claimed unreachable.
    std::vector<std::string> usable;
    for (const auto& server : servers) {
        if (run.settings.ipv6 || server.find(':') == std::string::npos) usable.push_back(server);
    }
    if (usable.empty()) usable = servers;
    run.journal.resolverFile =
        ResolverFileTakeover::plan(options_.resolverFile, options_.stateDir / "resolv.conf.backup", usable);
    journalStore_.save(run.journal);
    ResolverFileTakeover::apply(*run.journal.resolverFile);
}

void HostTunnelRunner::startHealthMonitor() {
    Running& run = *running_;
    const auto engine = run.engine;
    const auto stopping = run.stopping;
    const std::uint64_t generation = generation_;
    auto probe = TunnelHealthMonitor::engineProbe(
        engine, [stopping] { return stopping->load(); },
        [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); });
    // The monitor answers on a pool thread; the verdict is acted on here.
    auto onVerdict = [this, generation](TunnelHealthVerdict verdict) {
        QMetaObject::invokeMethod(this, [this, generation, verdict] {
            if (generation != generation_ || !running_) return;
            handleVerdict(verdict);
        });
    };
    const auto config = run.config;
    const Clock& clock = clock_;
    run.monitor = TunnelHealthMonitor::make(
        run.config.healthCheck, scheduler_, std::move(probe), [] { return false; },
        [config, &clock] {
            return TunnelExpiryPolicy::isDisconnectDue(config.expiryReason, clock.now(), config.profileExpiresAt);
        },
        std::move(onVerdict));
    run.monitor->start();
    const std::string link = run.tun->name();
    std::weak_ptr<TunnelHealthMonitor> monitor = run.monitor;
    run.pathSource = std::make_unique<NetlinkPathChangeSource>([monitor, link] {
        if (auto m = monitor.lock()) m->pathDidChange(currentPath(link));
    });
    run.pathSource->start();
    run.monitor->pathDidChange(currentPath(link));
}

void HostTunnelRunner::handleVerdict(TunnelHealthVerdict verdict) {
    // The marker goes where the configuration came from: the owner's shared
    // folder (checked afresh) or the owner's root store's folder.
    TunnelHealthVerdictHandler::MarkerWriter writeMarker;
    if (running_->fromSharedFolder && currentStart_) {
        writeMarker = [start = *currentStart_](const TunnelDisconnectMarker& marker) {
            sharedFolderOf(start).saveMarker(marker);
        };
    } else {
        writeMarker = [store = markerStore_.get()](const TunnelDisconnectMarker& marker) { store->save(marker); };
    }
    // The notice rides on the program's event stream to the owner's
    // application, which asks the user's permission and shows it.
    const TunnelHealthNotifier notifier(true, [this](const std::string& identifier, const TunnelHealthNotice& notice) {
        Q_EMIT healthNotice(identifier, notice);
    });
    const SharedTunnelConfig config = running_->config;
    TunnelHealthVerdictHandler(std::move(writeMarker), notifier, [this] { return clock_.now(); })
        .handle(verdict, config, [this](const TunnelSystemError& error) { teardown(error); });
}

void HostTunnelRunner::coreExited(const QString& reason) {
    if (!running_) return;
    qCWarning(Log::tunnel()).noquote() << reason;
    teardown(TunnelProviderError::make(Code::EngineStart, reason.toStdString()));
}

void HostTunnelRunner::teardown(std::optional<TunnelSystemError> error) {
    if (!running_) return;
    ++generation_;
    std::unique_ptr<Running> run = std::move(running_);
    run->stopping->store(true);
    if (run->engine) run->engine->abandon();
    // A start waiting for its probe goes on once this teardown has returned,
    // never from within it.
    QMetaObject::invokeMethod(
        this,
        [probeWait = run->probeWait, retryWait = run->retryWait] {
            probeWait.cancel();
            retryWait.cancel();
        },
        Qt::QueuedConnection);
    const bool wasUp = status_ != TunnelConnectionStatus::Disconnected;
    if (wasUp) setStatus(TunnelConnectionStatus::Disconnecting);
    if (run->monitor) run->monitor->stop();
    run->pathSource.reset();
    // DNS first: nothing may be left pointing at servers only the tunnel reaches.
    std::vector<std::string> left;
    if (run->journal.resolverFile) {
        std::string detail;
        const auto result = ResolverFileTakeover::restore(*run->journal.resolverFile, &detail);
        if (result == ResolverFileTakeover::RestoreResult::ChangedMeanwhile) {
            qCInfo(Log::tunnel()) << "resolv.conf 已被其他程序修改，保留其内容";
        } else if (result != ResolverFileTakeover::RestoreResult::Restored) {
            left.push_back("resolver file " + detail);
        }
        run->journal.resolverFile.reset();
    }
    if (run->journal.resolvedLink) {
        ResolvedLinkDNS::revert(*run->journal.resolvedLink);
        run->journal.resolvedLink.reset();
    }
    if (run->core) {
        run->core->disconnect(this);
        run->core->stop();
    }
    if (!run->journal.linkName.empty()) {
        for (auto& problem : HostRouting::remove(run->journal.table, run->journal.coreUid)) left.push_back(problem);
    }
    if (run->tun) run->tun->close();
    if (left.empty()) {
        journalStore_.remove();
    } else {
        for (const auto& problem : left)
            qCWarning(Log::tunnel()).noquote() << "无法恢复：" << QString::fromStdString(problem);
        try {
            journalStore_.save(run->journal);
        } catch (const std::exception&) {}
    }
    connectedDate_.reset();
    if (error) lastError_ = std::move(error);
    setStatus(TunnelConnectionStatus::Disconnected);
}

QCoro::Task<void> HostTunnelRunner::stop() {
    teardown(std::nullopt);
    co_return;
}

void HostTunnelRunner::shutdown() {
    teardown(std::nullopt);
}

TunnelMessageResponse HostTunnelRunner::answer(const TunnelMessage& message) {
    switch (message.kind) {
        case TunnelMessage::Kind::Status: {
            TunnelRuntimeStatus runtime;
            runtime.engineName = "xray";
            runtime.engineRunning = running_ && running_->core && running_->core->isRunning();
            if (running_ && status_ == TunnelConnectionStatus::Connected) {
                runtime.nodeId = running_->config.nodeId;
                runtime.nodeName = running_->config.nodeName;
                runtime.startedAt = running_->startedAt;
                runtime.accountId = running_->config.accountId;
                runtime.profileExpiresAt = running_->config.profileExpiresAt;
            }
            return {TunnelMessageResponse::Status{runtime}};
        }
        case TunnelMessage::Kind::EngineVersion:
        case TunnelMessage::Kind::Probe:
        case TunnelMessage::Kind::ReloadConfiguration: break;  // answered asynchronously
    }
    return TunnelMessageResponse::failure("隧道未运行");
}

QCoro::Task<std::optional<Bytes>> HostTunnelRunner::handleMessage(Bytes message) {
    const auto alive = lifetime_.watch();
    std::optional<TunnelMessage> request;
    try {
        request = TunnelMessage::decode(std::span<const std::uint8_t>(message.data(), message.size()));
    } catch (const std::exception&) {
        co_return TunnelMessageResponse::failure("无法读取请求").encoded();
    }
    if (request->kind == TunnelMessage::Kind::Probe) {
        if (!running_ || status_ != TunnelConnectionStatus::Connected) {
            co_return TunnelMessageResponse::failure("隧道未运行").encoded();
        }
        // Only once, and only while it is fresh.
        const auto startProbe = std::exchange(running_->startProbe, std::nullopt);
        if (startProbe && clock_.uptime() - startProbe->first <= startProbeFreshness) {
            co_return TunnelMessageResponse{TunnelMessageResponse::Probe{startProbe->second}}.encoded();
        }
        const auto engine = running_->engine;
        const auto stopping = running_->stopping;
        const auto parameters = running_->config.probe;
        const TunnelProbeOutcome outcome = co_await runInBackground([engine, stopping, parameters] {
            return TunnelProbe::run(*engine, parameters, [stopping] { return stopping->load(); });
        });
        if (!alive) co_return std::nullopt;
        co_return TunnelMessageResponse{TunnelMessageResponse::Probe{outcome}}.encoded();
    }
    if (request->kind == TunnelMessage::Kind::EngineVersion) {
        if (!engineVersion_) {
            const auto identity = CoreProcess::lookUpUser(options_.coreUser);
            const std::string program = options_.corePath.string();
            if (identity) {
                auto version =
                    co_await runInBackground([program, identity] { return CoreProcess::version(program, *identity); });
                if (!alive) co_return std::nullopt;
                engineVersion_ = std::move(version);
            }
        }
        if (!engineVersion_) co_return TunnelMessageResponse::failure("无法读取代理核心的版本").encoded();
        co_return TunnelMessageResponse{TunnelMessageResponse::EngineVersion{*engineVersion_}}.encoded();
    }
    if (request->kind == TunnelMessage::Kind::ReloadConfiguration) {
        if (!running_ || status_ != TunnelConnectionStatus::Connected || !currentStart_) {
            co_return TunnelMessageResponse::failure("隧道未运行").encoded();
        }
        // The stored configuration again, on the running link: only the core
        // restarts, and only when the network settings stay the same.
        try {
            const SharedTunnelConfig config =
                running_->fromSharedFolder
                    ? sharedFolderOf(*currentStart_).loadConfig()
                    : loader_->load(std::nullopt, currentStart_->providerConfiguration).payload.config;
            const auto coreConfiguration = KernelConfigPolicy::prepare(config.xrayConfigJSON);
            const auto settings = TunnelNetworkSettingsFactory::makeSettings(config);
            if (!(settings == running_->settings)) {
                co_return TunnelMessageResponse::failure("网络设置已改变，需要重新连接").encoded();
            }
            running_->core->disconnect(this);
            running_->core->stop();
            std::string error;
            connect(running_->core.get(), &CoreProcess::exited, this,
                    [this](int, bool, const QString& reason) { coreExited(reason); });
            if (!running_->core->start(running_->tun->fd(), coreConfiguration, &error)) {
                teardown(TunnelProviderError::make(Code::EngineStart, error));
                co_return TunnelMessageResponse::failure(error).encoded();
            }
            running_->config = config;
            running_->coreConfiguration = coreConfiguration;
            running_->startedAt = clock_.now();
            if (running_->monitor) running_->monitor->update(running_->config.healthCheck);
        } catch (const std::exception& error) {
            co_return TunnelMessageResponse::failure(error.what()).encoded();
        }
        co_return TunnelMessageResponse{TunnelMessageResponse::Reloaded{}}.encoded();
    }
    co_return TunnelMessageResponse::answer(std::span<const std::uint8_t>(message.data(), message.size()),
                                            [this](TunnelMessage m) { return answer(m); });
}

}  // namespace qiv
