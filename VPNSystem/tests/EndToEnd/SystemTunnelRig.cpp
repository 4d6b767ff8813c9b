#include "VPNSystem/tests/EndToEnd/SystemTunnelRig.h"

#include "TestSupport/Netns/NetnsPair.h"
#include "TestSupport/RunTask.h"
#include "TunnelSupport/Service/TunnelPeerRequirement.h"

#include <stdexcept>

namespace qiv::test {

using namespace std::chrono_literals;

namespace {

// The program's version as the stand-in approval reports it, installed and embedded alike.
const TunnelProgramVersion programVersion{"1", "0.1.0"};
constexpr const char* providerBundleIdentifier = "qiv.tunnel";

using Sequence = std::shared_ptr<std::atomic<std::uint64_t>>;

// A session as it is, except that it notes the program's sequence of each start.
class StartRecordingSession final : public TunnelSessionControlling {
public:
    StartRecordingSession(std::shared_ptr<TunnelSessionControlling> session, Sequence last)
        : session_(std::move(session)), last_(std::move(last)) {}

    TunnelConnectionStatus status() const override { return session_->status(); }
    std::optional<Date> connectedDate() const override { return session_->connectedDate(); }
    QCoro::Task<std::uint64_t> start(TunnelStartOptions options) override {
        // Keeps what it reads from alive across the wait; the rig outlives the call.
        const auto session = session_;
        const auto last = last_;
        const std::uint64_t sequence = co_await session->start(std::move(options));
        last->store(sequence);
        co_return sequence;
    }
    void stop(std::optional<std::uint64_t> startSequence) override { session_->stop(startSequence); }
    QCoro::Task<std::optional<Bytes>> sendMessage(Bytes message, Nanoseconds timeout) override {
        return session_->sendMessage(std::move(message), timeout);
    }
    QCoro::Task<std::optional<TunnelSystemError>> lastDisconnectError() override {
        return session_->lastDisconnectError();
    }
    AsyncStream<TunnelStatus> statusUpdates() override { return session_->statusUpdates(); }

private:
    std::shared_ptr<TunnelSessionControlling> session_;
    Sequence last_;
};

class StartRecordingHandle final : public TunnelManagerHandle {
public:
    StartRecordingHandle(std::shared_ptr<TunnelManagerHandle> handle, Sequence last)
        : handle_(std::move(handle)),
          session_(std::make_shared<StartRecordingSession>(handle_->session(), std::move(last))) {}

    std::optional<nlohmann::json> providerConfiguration() const override { return handle_->providerConfiguration(); }
    std::shared_ptr<TunnelSessionControlling> session() const override { return session_; }

private:
    std::shared_ptr<TunnelManagerHandle> handle_;
    std::shared_ptr<TunnelSessionControlling> session_;
};

// The store as it is, with sessions that note their starts' sequences.
class StartRecordingManagers final : public TunnelManagerStoring {
public:
    StartRecordingManagers(TunnelManagerStoring& managers, Sequence last)
        : managers_(managers), last_(std::move(last)) {}

    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> loadOwn() override {
        co_return wrap(co_await managers_.loadOwn(), last_);
    }
    QCoro::Task<std::shared_ptr<TunnelManagerHandle>> save(std::optional<std::string> serverAddress,
                                                           nlohmann::json providerConfiguration) override {
        co_return wrap(co_await managers_.save(std::move(serverAddress), std::move(providerConfiguration)), last_);
    }

private:
    static std::shared_ptr<TunnelManagerHandle> wrap(std::shared_ptr<TunnelManagerHandle> handle, Sequence last) {
        if (!handle) return handle;
        return std::make_shared<StartRecordingHandle>(std::move(handle), std::move(last));
    }

    TunnelManagerStoring& managers_;
    Sequence last_;
};

}  // namespace

std::string SystemTunnelRig::farURL(const std::string& path) {
    return std::string("http://") + NetnsPair::farAddress + path;
}

std::string SystemTunnelRig::silentURL(const std::string& path) {
    // Routed to the far namespace, which holds no such address and forwards nothing.
    return "http://198.18.0.9" + path;
}

devbackend::BackendOptions SystemTunnelRig::defaultBackend() {
    devbackend::BackendOptions options;
    options.tunnelServerAddress = NetnsPair::farAddress;
    options.tunnelProbe = devbackend::BackendOptions::TunnelProbe{{farURL("/generate_204")}, 3000};
    options.exitIPFromBackend = true;
    return options;
}

QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> SystemTunnelRig::ApprovedProgram::queryRecords() {
    co_return std::vector<TunnelProgramRecord>{{programVersion, true, false, false}};
}

QCoro::Task<TunnelProgramApproval> SystemTunnelRig::ApprovedProgram::activate(
    std::function<void(TunnelProgramApproval)>, CancelToken) {
    co_return TunnelProgramApproval::approved();
}

SystemTunnelRig::SystemTunnelRig(Options options) : backend(clock, std::move(options.backend)) {
    if (!program.running()) throw std::runtime_error("the tunnel program did not come up");
    if (!folder_.valid()) throw std::runtime_error("no temporary folder");
    stack = std::make_unique<DataStack>(
        AppEnvironment{QUrl(QString::fromStdString(backend.baseURL() + "/")), "com.example.qiv", "1.2.3", 10203},
        secure_, transport_, folder_.path() / "config", DeviceMetaDTO{"ThinkPad X1", "Debian 12"}, prober_, retries_,
        clock, sleeper);

    adapters = std::make_unique<TunnelProgramAdapters>(
        TunnelProgramAdapters::Settings{.runFolder = TunnelProgramRun::runFolder(),
                                        .serverUid = 0,
                                        .providerBundleIdentifier = providerBundleIdentifier},
        sleeper);
    managers = std::make_unique<StartRecordingManagers>(adapters->managers(), sequence_);
    // The program runs as root from the build folder: that is the identity the client requires.
    const auto requirement =
        TunnelPeerRequirement::make(0, (TunnelProgramRun::selfPath().parent_path() / "qiv-tunnel").string());
    if (!requirement) throw std::runtime_error("no requirement for the tunnel program's path");
    delivery = std::make_shared<TunnelConfigServiceClient>(adapters->configConnector(), requirement, sleeper);

    pollInterval_ = options.pollInterval;
    controller = restartedController();
    connect =
        std::make_unique<ConnectVPNUseCase>(stack->account(), stack->nodes(), *controller, prober_, stack->telemetry(),
                                            &stack->pinnedScopeCache(), options.totalTimeoutSeconds, sleeper, clock);
    renew = std::make_unique<RenewTunnelProfileUseCase>(stack->account(), stack->nodes(), *controller);
    guard = std::make_unique<TunnelAuthenticationGuard>(adapters->ownState(),
                                                        TunnelAuthenticationGuard::defaultAttempts, sleeper);
}

SystemTunnelRig::~SystemTunnelRig() {
    // Gated work may still run in the background (a removal's store clear):
    // a gated call that is refused at once runs after it, so it has ended
    // before its collaborators go.
    if (controller) {
        try {
            runTask(controller->updateActiveProfile(TunnelProfile{}, -1), 30s);
        } catch (...) {}
    }
    guard.reset();
    renew.reset();
    connect.reset();
    controller.reset();
    delivery.reset();
    managers.reset();
    adapters.reset();
    if (stack) runTask(stack->stopBackgroundTasks());
    stack.reset();
}

std::unique_ptr<SystemTunnelController> SystemTunnelRig::restartedController() {
    return std::make_unique<SystemTunnelController>(SystemTunnelController::Collaborators{
        .programControl = programControl_,
        .managers = *managers,
        .delivery = delivery,
        .pendingClear = pendingClear,
        .embeddedVersion = programVersion,
        .clock = clock,
        .sleeper = sleeper,
        .serverNow = stack->serverNow(),
        .pollInterval = pollInterval_,
    });
}

std::string SystemTunnelRig::signIn() {
    return runTask(stack->auth().signInWithDevice()).profile.uid;
}

VPNStatus::Kind SystemTunnelRig::programStatus() {
    const auto own = runTask(adapters->ownState().readOwn({}));
    return own ? own->status : VPNStatus::Kind::Invalid;
}

std::shared_ptr<TunnelSessionControlling> SystemTunnelRig::session() {
    const auto handle = runTask(adapters->managers().loadOwn());
    return handle ? handle->session() : nullptr;
}

}  // namespace qiv::test
