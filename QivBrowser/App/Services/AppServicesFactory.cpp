#include "QivBrowser/App/Services/AppServicesFactory.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Async/WithTimeout.h"
#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/PromotionEndpoints.h"
#include "DataKit/Environment/DeviceDescription.h"
#include "DataKit/Mappings/PromotionMappings.h"
#include "DataKit/Stores/KeychainSecureStore.h"
#include "DomainKit/Telemetry/TelemetryEvent.h"
#include "QivBrowser/App/Services/AccountChannelServices.h"
#include "QivBrowser/App/Services/AppServiceGraph.h"
#include "QivBrowser/App/Services/BootTimeClock.h"
#include "QivBrowser/App/Services/SettingsDataAssembly.h"
#include "QivBrowser/App/Services/SpeedtestSystem.h"
#include "TunnelSupport/Install/EmbeddedTunnelProgram.h"
#include "TunnelSupport/Service/TunnelPeerRequirement.h"
#include "VPNSystem/HandOff/TunnelConfigServiceClient.h"
#include "VPNSystem/Install/ApplicationInstallLayout.h"
#include "VPNSystem/Install/PkexecTunnelInstaller.h"
#include "VPNSystem/Install/SystemdServiceManager.h"
#include "VPNSystem/Install/TunnelProgramControl.h"
#include "VPNSystem/Notifications/TunnelHealthNoticeDelivery.h"
#include "VPNSystem/Notifications/UserNotificationPoster.h"

#include <QtCore/QUuid>
#include <QtDBus/QDBusConnection>

namespace qiv {

// Set by the build (QivBrowser/App/CMakeLists.txt).
#ifndef QIV_TUNNEL_SYSTEM_PREFIX
#define QIV_TUNNEL_SYSTEM_PREFIX "/usr/local"
#endif
const char* const AppServicesFactory::defaultSystemPrefix = QIV_TUNNEL_SYSTEM_PREFIX;

#ifdef QIV_RELEASE_BUILD
const bool AppServicesFactory::developmentBuild = false;
#else
const bool AppServicesFactory::developmentBuild = true;
#endif

namespace {

constexpr const char* installedRunFolder = "/run/qiv-tunnel";

}  // namespace

bool AppServiceGraph::tunnelProgramRunning() const {
    std::error_code error;
    return std::filesystem::is_directory(runFolder_, error);
}

AppServiceGraph::~AppServiceGraph() {
    // Users before what they use: the reverse of the order of building.
    usage_.reset();
    bootClock_.reset();
    notices_.reset();
    renewal_.reset();
    renew_.reset();
    guard_.reset();
    controller_.reset();
    pendingClear_.reset();
    delivery_.reset();
    adapters_.reset();
    systemParts_.clear();
    stack_.reset();
    retries_.reset();
    transport_.reset();
    latency_.reset();
    prober_.reset();
}

QString AppServicesFactory::startFailureText(const QString& settingsFile) {
    return QStringLiteral("app.ini 缺少合法的 API_BASE_URL，请检查 ") + settingsFile;
}

AppEnvironment AppServicesFactory::environment(const AppBundle& bundle) {
    if (auto environment = AppEnvironment::load(bundle)) return *environment;
    const std::string identifier = bundle.identifier.value_or(AppEnvironment::defaultBundleIdentifier);
    throw AppStartError(startFailureText(AppBundle::settingsFilePath(identifier)).toStdString());
}

std::string AppServicesFactory::providerBundleIdentifier(const AppBundle& bundle, const std::string& bundleIdentifier) {
    if (const auto value = bundle.infoValue(providerKey); value && value->typeId() == QMetaType::QString) {
        const std::string text = value->toString().toStdString();
        if (!text.empty() && text.find("$(") == std::string::npos) return text;
    }
    return bundleIdentifier + providerSuffix;
}

std::filesystem::path AppServicesFactory::tunnelRunFolder(const std::optional<std::filesystem::path>& requested,
                                                          bool development) {
    if (requested && development) return *requested;
    return installedRunFolder;
}

AppServices AppServicesFactory::live(const AppBundle& bundle, KeyValueStore& settings, VPNLocalStoring& localStore,
                                     UserNotificationPoster* notifier, Options options) {
    Clock& clock = *options.clock;
    Sleeper& sleeper = *options.sleeper;
    const AppEnvironment env = environment(bundle);
    auto graph = std::make_shared<AppServiceGraph>();
    AppServiceGraph& g = *graph;

    g.secureStore_ =
        options.secureStore ? options.secureStore : KeychainSecureStore::forApplication(env.bundleIdentifier);
    g.prober_ = std::make_unique<TCPLatencyProber>(clock, sleeper, TCPLatencyProber::defaultTimeout,
                                                   TCPLatencyProber::defaultMaxConcurrency);
    g.latency_ = std::make_unique<TCPLatencyProbing>(*g.prober_);
    g.transport_ = std::make_unique<NetworkAccessTransport>(sleeper);
    g.retries_ = std::make_unique<TaskRetryScheduler>(sleeper);
    g.stack_ = std::make_unique<DataStack>(env, *g.secureStore_, *g.transport_,
                                           DataStack::configCacheDirectory(env.bundleIdentifier),
                                           DeviceDescription::meta(), *g.latency_, *g.retries_, clock, sleeper);
    DataStack& stack = *g.stack_;

    const std::string provider = providerBundleIdentifier(bundle, env.bundleIdentifier);
    const std::filesystem::path runFolder = tunnelRunFolder(options.tunnelRunFolder, developmentBuild);
    g.runFolder_ = runFolder;
    if (options.programControl) {
        g.programControl_ = options.programControl;
    } else {
        auto services = std::make_shared<SystemdServiceManager>(QDBusConnection::systemBus());
        auto installer = std::make_shared<PkexecTunnelInstaller>(
            QStringLiteral("pkexec"),
            PkexecTunnelInstaller::installerArguments(
                QString::fromStdString(ApplicationInstallLayout::installer(options.installPrefix).string()),
                QString::fromStdString(ApplicationInstallLayout::tunnelCopy(options.installPrefix).string()),
                QString::fromStdString(provider)));
        auto control = std::make_shared<TunnelProgramControl>(
            provider, TunnelProgramControl::Collaborators{
                          .installedManifest = EmbeddedTunnelProgram::installedManifest(options.systemPrefix),
                          .services = *services,
                          .installer = *installer,
                          .sleeper = sleeper});
        g.programControl_ = control.get();
        // Destroyed front to back: the control before what it uses.
        g.systemParts_ = {control, installer, services};
    }
    g.adapters_ = std::make_unique<TunnelProgramAdapters>(
        TunnelProgramAdapters::Settings{.runFolder = runFolder, .serverUid = 0, .providerBundleIdentifier = provider},
        sleeper);

    const auto embedded =
        EmbeddedTunnelProgram::load(EmbeddedTunnelProgram::embeddedManifest(options.installPrefix), provider);
    std::optional<std::filesystem::path> program = options.tunnelProgram;
    if (!program && !developmentBuild) program = options.systemPrefix / "sbin/qiv-tunnel";
    std::optional<TunnelPeerRequirement> requirement;
    if (program) requirement = TunnelPeerRequirement::make(0, program->string());
    // A configuration service only where the program declares one and its identity can be required.
    if (requirement && embedded && embedded->machServiceName) {
        g.delivery_ = std::make_shared<TunnelConfigServiceClient>(g.adapters_->configConnector(), requirement, sleeper);
    }
    qCInfo(Log::vpn()).noquote() << QString::fromStdString(
        SystemTunnelController::setupLine(embedded, requirement.has_value()));

    g.pendingClear_ = std::make_unique<SettingsPendingClearFlag>(settings);
    g.controller_ = std::make_unique<SystemTunnelController>(SystemTunnelController::Collaborators{
        .programControl = *g.programControl_,
        .managers = g.adapters_->managers(),
        .delivery = g.delivery_,
        .pendingClear = *g.pendingClear_,
        .embeddedVersion = embedded ? std::optional(embedded->version) : std::nullopt,
        .clock = *options.clock,
        .sleeper = sleeper,
        .serverNow = stack.serverNow(),
    });
    SystemTunnelController& controller = *g.controller_;
    g.guard_ = std::make_unique<TunnelAuthenticationGuard>(g.adapters_->ownState(), guardAttempts, sleeper);
    g.renew_ = std::make_unique<RenewTunnelProfileUseCase>(stack.account(), stack.nodes(), controller);
    g.renewal_ = std::make_unique<TunnelRenewalScheduler>(*g.renew_, controller, sleeper);
    if (notifier) {
        g.notices_ = std::make_unique<TunnelHealthNoticeRelay>(g.adapters_->client(), healthNoticeDelivery(*notifier));
    }

    if (!options.uptimeClock) g.bootClock_ = std::make_unique<BootTimeClock>();
    g.usage_ = std::make_unique<UsageTracking>(UsageTracking::Collaborators{
        .accountId = [sessions = &stack.sessionStore()]() -> std::optional<std::string> {
            const std::optional<StoredSession> session = sessions->current();
            return session ? session->accountId() : std::nullopt;
        },
        .serverNow = stack.serverNow(),
        .telemetry = stack.telemetry(),
        .tunnel = controller,
        .uptime = options.uptimeClock ? *options.uptimeClock : *g.bootClock_,
        .sleeper = sleeper,
    });

    // The VPN's clock is the server's, the stack's.
    const Clock& serverClock = stack.serverClock();
    AppServiceGraph* raw = graph.get();
    AccountServices account = stack.accountServices(controller);
    AccountChannelServices::install(account, stack.client(), stack.sessionStore());
    // Quitting and an account switch: the tunnel disconnected and its
    // configuration removed, then its being down confirmed.
    account.prepareAuthentication = [raw]() -> QCoro::Task<void> {
        // Without a running tunnel program no tunnel of ours can be up, and
        // nothing could be asked: quitting and switching accounts go ahead.
        if (!raw->tunnelProgramRunning()) {
            qCInfo(Log::vpn()) << "no tunnel program runs: the tunnel is down";
            co_return;
        }
        co_await raw->controller().disconnectAndRemoveConfiguration();
        co_await raw->guard().confirm();
    };
    AppServices services{
        .graph = graph,
        .vpn = VPNServices::assemble(
            stack.account(), stack.nodes(), stack.telemetry(), *g.latency_, controller, localStore, notifier,
            &stack.pinnedScopeCache(), serverClock, &sleeper,
            // The layout does not change while the application runs: read once.
            [installed = ApplicationInstallLayout::isPresent(options.installPrefix)] { return installed; }),
        .account = std::move(account),
        .browserSearch = &stack.browserSearch(),
        .consentSync = [raw]() -> QCoro::Task<void> {
            try {
                co_await raw->stack().consentUploader().sync();
            } catch (const std::exception& error) {
                qCWarning(Log::app()) << "consent sync failed:" << error.what();
            }
        },
        .startBackgroundTasks = [raw]() -> QCoro::Task<void> {
            if (raw->backgroundStarted_) co_return;
            raw->backgroundStarted_ = true;
            raw->stack().startBackgroundTasks();
            raw->renewal_->start();
            raw->usage_->start();
            if (raw->notices_) {
                // The program may not run yet; the client subscribes again by itself.
                // Tied to the relay: a graph gone before the next turn starts nothing.
                spawn(
                    [relay = raw->notices_.get()]() -> QCoro::Task<void> {
                        try {
                            co_await relay->start();
                        } catch (const std::exception& error) {
                            qCInfo(Log::vpn()) << "tunnel health notices not subscribed:" << error.what();
                        }
                    },
                    raw->notices_.get());
            }
            co_return;
        },
        .stopBackgroundTasks = [raw, waits = options.sleeper]() -> QCoro::Task<void> {
            if (!raw->backgroundStarted_) co_return;
            raw->backgroundStarted_ = false;
            co_await raw->usage_->stop();
            co_await raw->renewal_->stop();
            co_await raw->stack().stopBackgroundTasks();
            try {
                co_await withTimeout<void>(*waits, telemetryFlushLimit, [raw](CancelToken) -> QCoro::Task<void> {
                    co_await raw->stack().telemetry().flush();
                });
            } catch (const std::exception& error) {
                qCInfo(Log::telemetry()) << "last telemetry flush not done:" << error.what();
            }
        },
        .settings = SettingsDataAssembly::live(stack.client(), stack.config(), stack.dataSharingConsents(),
                                               stack.consentUploader()),
        .promotions = [raw]() -> QCoro::Task<PromotionList> {
            co_return toDomain(co_await raw->stack().client().send(APIEndpoints::getPromotions(std::nullopt)));
        },
        .promotionAsset = [raw](std::string id) -> QCoro::Task<PromotionAsset> {
            co_return toDomain(co_await raw->stack().client().send(APIEndpoints::getPromotionAsset(id)));
        },
        .promotionEvent = [raw](std::string id, std::string placement, bool clicked) -> QCoro::Task<void> {
            using Key = TelemetryEvent::PropKey;
            TelemetryEvent event(
                QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(),
                clicked ? TelemetryEvent::EventType::PromotionClick : TelemetryEvent::EventType::PromotionImpression,
                raw->stack().serverNow()(), std::nullopt,
                {{Key::promotionId, std::move(id)}, {Key::promotionPlacement, std::move(placement)}});
            try {
                co_await raw->stack().telemetry().track(std::move(event));
            } catch (const std::exception&) {
                // A promotion's report is never worth an error.
            }
        },
        .usageTracking = g.usage_.get(),
        .browserConfig = [raw]() -> QCoro::Task<AppConfig> { co_return co_await raw->stack().config().current(); },
    };
    services.vpn.speedtest = SpeedtestSystem::live(stack.speedtest(), settings, clock, sleeper);
    return services;
}

}  // namespace qiv
