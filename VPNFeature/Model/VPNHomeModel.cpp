#include "VPNFeature/Model/VPNHomeModel.h"

#include "CoreKit/Log.h"
#include "DomainKit/VPN/CountryDisplayNames.h"
#include "DomainKit/VPN/RecentNodes.h"
#include "VPNFeature/Model/HomeConnectInteraction.h"
#include "VPNFeature/Presentation/ServerListPresentation.h"
#include "VPNFeature/VPNStrings.h"

#include <chrono>
#include <exception>
#include <utility>

namespace qiv {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// `now` moved on by `seconds`, the latest date when that lies beyond the range.
Date addingSeconds(Date now, std::int64_t seconds) {
    const auto headroom = std::chrono::duration_cast<std::chrono::seconds>(Date::max() - now).count();
    if (seconds >= headroom) return Date::max();
    return now + std::chrono::seconds(seconds);
}

}  // namespace

VPNHomeModel::VPNHomeModel(VPNServices services, QObject* parent)
    : ShellConnectionRouting(parent), services_(std::move(services)) {
    state_.scope = services_.localStore->loadLastScope().value_or(ProtectionScope::Rule);
    state_.recentNodes = services_.localStore->loadRecentNodes();
    // The defaults read the system's clocks; the sleep converts through the
    // toolkit, which clamps NaN, negatives and overlong waits.
    typingRecheckSleep = [this](double seconds, CancelToken token) {
        return defaultSleeper_.sleep(durationFromSeconds(seconds), std::move(token));
    };
    typingDeferralClock = [this] { return secondsFromDuration(systemClock_.uptime()); };
    displayNow = [this] { return systemClock_.now(); };
    uptime = [this] { return secondsFromDuration(systemClock_.uptime()); };
    pageVisibility_.onBecameVisible = [this, alive = lifetime_.watch()] {
        if (alive) presentDeferredPrompt();
    };
}

VPNHomeModel::~VPNHomeModel() {
    lifetime_.end();
    for (auto* task : {&statusTask_, &authorizationTask_, &exitIPTask_, &typingRecheckTask_, &rateLimitTask_}) {
        if (*task) (*task)->cancel();
    }
    // A question still waiting is answered no.
    if (auto slot = std::exchange(pendingDecision_, nullptr)) slot->resolve(false);
}

template <class Change>
void VPNHomeModel::mutate(Change change) {
    State next = state_;
    change(next);
    // A new prompt was not presented over typing until said so.
    if (next.prompt != state_.prompt) next.promptPresentedOverTyping = false;
    if (next == state_) return;
    // A change of phase is where a running speed test stops ("网络发生变化，
    // 测速已中断"); the model builds none yet.
    const bool promptChanged = next.prompt != state_.prompt;
    state_ = std::move(next);
    if (promptChanged && modalChannel_) {
        const auto wish = modalWish();
        if (wish != modalChannel_->value()) modalChannel_->send(wish);
    }
    Q_EMIT changed();
}

std::optional<ShellModalClass> VPNHomeModel::modalWish() const {
    if (!state_.prompt) return std::nullopt;
    if (*state_.prompt == VPNPrompt::authorizationGuide() && presentsAuthorizationGuideInWindow) return std::nullopt;
    return state_.prompt->modalClass();
}

void VPNHomeModel::attachWindowModalLayer(ShellWindowModalHost& host, std::function<QWidget*()> overlay) {
    if (!modalChannel_) modalChannel_ = new ShellModalStateChannel(modalWish(), this);
    host.registerSource(ShellWindowModalSource{
        .id = QStringLiteral("vpn"),
        .state = modalChannel_,
        .view = std::move(overlay),
        .dismiss = [this, alive = lifetime_.watch()] {
            if (alive) dismissPromptByUser();
        },
    });
    mutate([](State& s) { s.presentsPromptsInWindowLayer = true; });
}

// ---- life cycle

QCoro::Task<void> VPNHomeModel::start() {
    if (!started_) {
        started_ = true;
        startObserving();
    }
    co_await refresh();
}

QCoro::Task<void> VPNHomeModel::refresh() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    co_await reloadProfile();
    // A sign-out in between: the catalogue is the next account's to load.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await reloadCatalog();
}

QCoro::Task<void> VPNHomeModel::reloadProfile() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    std::optional<UserProfile> loaded;
    try {
        loaded = co_await (*services_.loadProfile)();
    } catch (...) {
        // Dropped: the page shows no text for it.
    }
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        mutate([&](State& s) {
            s.profile = std::move(loaded);
            s.profileLoadFailed = false;
        });
    } else {
        mutate([](State& s) { s.profileLoadFailed = !s.profile.has_value(); });
    }
}

QCoro::Task<void> VPNHomeModel::reloadCatalog() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    if (!state_.catalog) mutate([](State& s) { s.catalogState = LoadState::loading(); });
    std::optional<NodeCatalog> loaded;
    try {
        loaded = co_await (*services_.loadCatalog)();
    } catch (...) {
    }
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        mutate([&](State& s) {
            s.catalog = std::move(loaded);
            s.catalogState = LoadState::loaded();
        });
        fillRecoveredNode();
    } else {
        mutate([](State& s) {
            s.catalogState = s.catalog ? LoadState::loaded() : LoadState::failed(VPNStrings::catalogLoadFailed);
        });
    }
}

void VPNHomeModel::startObserving() {
    statusTask_ = spawn(
        [this, stream = (*services_.observe)()](CancelToken token) { return observeStatus(stream, std::move(token)); },
        this);
    authorizationTask_ = spawn(
        [this, stream = services_.tunnel->authorizationUpdates()](CancelToken token) {
            return observeAuthorization(stream, std::move(token));
        },
        this);
}

QCoro::Task<void> VPNHomeModel::observeStatus(AsyncStream<VPNStatus> stream, CancelToken token) {
    const auto alive = lifetime_.watch();
    for (;;) {
        auto status = co_await stream.next(token);
        if (!alive || !status) co_return;
        handle(*status);
    }
}

QCoro::Task<void> VPNHomeModel::observeAuthorization(AsyncStream<TunnelAuthorizationStatus> stream,
                                                     CancelToken token) {
    const auto alive = lifetime_.watch();
    for (;;) {
        auto status = co_await stream.next(token);
        if (!alive || !status) co_return;
        mutate([&](State& s) { s.authorization = *status; });
    }
}

void VPNHomeModel::stop() {
    if (statusTask_) statusTask_->cancel();
    statusTask_.reset();
    if (authorizationTask_) authorizationTask_->cancel();
    authorizationTask_.reset();
    if (exitIPTask_) exitIPTask_->cancel();
    exitIPTask_.reset();
    // The cancelled fetch writes nothing, so the flag is cleared here.
    ++exitIPFetch_;
    mutate([](State& s) { s.isFetchingExitIP = false; });
    started_ = false;
}

void VPNHomeModel::resetForSignOut(bool clearSpeedtestHistory) {
    // Whatever the previous account's loads and rechecks bring back is dropped.
    resetGeneration_.advance();
    services_.localStore->clear();
    mutate([](State& s) {
        s.recentNodes.clear();
        s.scope = ProtectionScope::Rule;
        s.profile.reset();
        s.profileLoadFailed = false;
        s.catalog.reset();
        s.catalogState = LoadState::idle();
        s.areas.reset();
        s.areasState = LoadState::idle();
        s.exitIP.reset();
        s.isFetchingExitIP = false;
        s.serverList.reset();
        s.prompt.reset();
        s.errorMessage.reset();
        s.toastMessage.reset();
        // One account's rate limit and pin in flight are not the next one's.
        s.rateLimitedUntil.reset();
        s.pinningId.reset();
    });
    if (exitIPTask_) exitIPTask_->cancel();
    exitIPTask_.reset();
    ++exitIPFetch_;
    if (rateLimitTask_) rateLimitTask_->cancel();
    rateLimitTask_.reset();
    deferredPrompt_.reset();
    deferredAvoidsTyping_ = false;
    if (typingRecheckTask_) typingRecheckTask_->cancel();
    typingRecheckTask_.reset();
    typingDeferralStartedAt_.reset();
    recoveredNodeId_.reset();
    // The speed test's history is cleared here once the speed test exists.
    (void)clearSpeedtestHistory;
    if (auto* notifier = services_.notifier) {
        // Tied to the model: the notifier is only known to outlive the model.
        spawn(
            [notifier]() {
                std::vector<std::string> identifiers;
                for (auto id : VPNNotificationContent::Identifier::accountScoped) identifiers.emplace_back(id);
                return notifier->removeDelivered(std::move(identifiers));
            },
            this);
    }
}

// ---- derived

bool VPNHomeModel::isInstalledInApplications() const {
    return services_.isInstalledInApplications ? services_.isInstalledInApplications() : true;
}

bool VPNHomeModel::isRateLimited() const {
    return state_.rateLimitedUntil && services_.now() < *state_.rateLimitedUntil;
}

std::optional<PinnedScope> VPNHomeModel::pinnedScope() const {
    if (!state_.catalog) return std::nullopt;
    if (state_.catalog->pinned) return state_.catalog->pinned;
    if (state_.catalog->pinnedNodeId) return PinnedScope{PinScope::Node, state_.catalog->pinnedNodeId, {}, {}};
    return std::nullopt;
}

QString VPNHomeModel::countryName(const std::string& code) const {
    if (state_.catalog) {
        for (const auto& country : state_.catalog->countries) {
            if (country.countryCode == code) return qs(CountryDisplayNames::name(code, country.countryName));
        }
    }
    return qs(CountryDisplayNames::name(code, std::nullopt));
}

std::optional<QString> VPNHomeModel::provinceName(const std::optional<std::string>& code) const {
    if (!code) return std::nullopt;
    if (state_.areas) {
        for (const auto& province : state_.areas->allProvinces()) {
            if (province.provinceCode == *code) return qs(province.name);
        }
    }
    if (state_.catalog) {
        for (const auto& node : state_.catalog->nodes) {
            if (node.provinceCode == code && node.provinceName && !node.provinceName->empty())
                return qs(*node.provinceName);
        }
    }
    return std::nullopt;
}

QString VPNHomeModel::placeLabel(const Node& node) const {
    const QString name = countryName(node.countryCode);
    QString detail;
    if (node.countryCode == "CN" && node.provinceName && !node.provinceName->empty())
        detail = qs(*node.provinceName);
    else if (node.cityName && !node.cityName->empty())
        detail = qs(*node.cityName);
    else
        detail = qs(node.city);
    if (!detail.isEmpty() && !name.contains(detail)) return name + QStringLiteral(" · ") + detail;
    return name;
}

// ---- connect, disconnect and status

void VPNHomeModel::toggleConnection() {
    const double t = uptime();
    if (lastToggleAt_) {
        const double since = t - *lastToggleAt_;
        if (since >= 0 && since < toggleDebounce) return;
    }
    lastToggleAt_ = t;
    switch (state_.phase.kind()) {
        case Phase::Kind::Disconnecting: return;
        case Phase::Kind::Idle: connect(false, "user"); return;
        default: spawnDisconnect("user"); return;
    }
}

void VPNHomeModel::connect(bool forceAuto, std::string trigger) {
    if (!permitsConnection()) return;
    if (!state_.phase.is(Phase::Kind::Idle)) return;
    if (isRateLimited()) return;
    const Date startedAt = services_.now();
    mutate([&](State& s) {
        s.errorMessage.reset();
        s.toastMessage.reset();
        s.frozenElapsed = 0;
        s.connectStartedAt = startedAt;
        s.phase = Phase::preparing();
    });
    const int number = ++attempt_;
    auto interaction = std::make_shared<HomeConnectInteraction>(*this, number);
    // A newer attempt's handle replaces an older one without cancelling it;
    // the older one's results are dropped by their number.
    connectTask_ = spawn(
        [this, interaction, trigger = std::move(trigger), forceAuto, number](CancelToken token) {
            return runAttempt(interaction, trigger, forceAuto, number, std::move(token));
        },
        this);
}

QCoro::Task<void> VPNHomeModel::runAttempt(std::shared_ptr<HomeConnectInteraction> interaction, std::string trigger,
                                           bool forceAuto, int attempt, CancelToken token) {
    const auto alive = lifetime_.watch();
    // The use case is kept for the call even if the bundle were replaced.
    const auto useCase = services_.connect;
    std::optional<TunnelProfile> profile;
    std::optional<DomainError> failure;
    try {
        profile = co_await (*useCase)(std::move(trigger), forceAuto, interaction.get(), std::move(token));
    } catch (const CancelledError&) {
        // Cancelled, or the permission prompt answered no: no text.
    } catch (...) {
        failure = DomainError::wrap(std::current_exception());
    }
    // Finishes the attempt's stream; stages still buffered are delivered.
    interaction.reset();
    if (!alive) co_return;
    if (profile) {
        didConnect(*profile, attempt);
    } else if (failure) {
        didFail(*failure, attempt);
    } else if (attempt == attempt_) {
        if (!state_.phase.is(Phase::Kind::Disconnecting)) setIdle();
        dismissDecisionPrompts();
    }
}

void VPNHomeModel::didConnect(const TunnelProfile& profile, int attempt) {
    if (attempt != attempt_) return;
    if (state_.phase.is(Phase::Kind::Idle) || state_.phase.is(Phase::Kind::Disconnecting)) return;
    const ProtectionScope scope = protectionScopeFrom(profile.routing.mode, profile.node.routeType);
    mutate([&](State& s) {
        s.activeNode = profile.node;
        s.activeRoutingMode = profile.routing.mode;
        s.scope = scope;
    });
    services_.localStore->saveLastScope(scope);
    recordRecent(profile);
    if (!state_.phase.is(Phase::Kind::Connected)) {
        const Date now = services_.now();
        mutate([&](State& s) {
            s.phase = Phase::connected();
            if (!s.connectedSince) s.connectedSince = now;
        });
    }
    post(VPNNotificationContent::connected(placeLabel(profile.node).toStdString(), scope));
    refreshExitIP();
}

void VPNHomeModel::didFail(const DomainError& error, int attempt) {
    if (attempt != attempt_) return;
    dismissDecisionPrompts();
    const Date now = services_.now();
    mutate([&](State& s) {
        ++s.failureCount;
        switch (error.kind()) {
            case DomainError::Kind::RateLimited:
            case DomainError::Kind::Server:
            case DomainError::Kind::Decoding:
                s.errorMessage.reset();
                s.toastMessage = shownMessage(error.userMessage());
                break;
            default:
                s.errorMessage = copy(error);
                s.toastMessage.reset();
                break;
        }
        if (error.kind() == DomainError::Kind::PinnedNodeUnavailable) {
            s.errorMessage.reset();
            s.prompt = VPNPrompt::pinnedServerProblem(VPNStrings::pinnedServerUnavailable);
        } else if (error.kind() == DomainError::Kind::PinnedNodeUnreachable) {
            s.errorMessage.reset();
            s.prompt = VPNPrompt::pinnedServerProblem(VPNStrings::pinnedServerUnreachable);
        }
        if (error.kind() == DomainError::Kind::RateLimited) {
            const auto retryAfter = error.retryAfter();
            if (retryAfter && *retryAfter > 0) {
                const Date until = addingSeconds(now, *retryAfter);
                // A later deadline is never shortened.
                if (!s.rateLimitedUntil || *s.rateLimitedUntil < until) s.rateLimitedUntil = until;
            }
        }
    });
    setIdle();
    armRateLimitDeadline();
    if (state_.prompt) requestAttentionFor(*state_.prompt);
    if (error.kind() == DomainError::Kind::Business && error.serverCode() == 3302) {
        spawn([this]() { return reloadProfile(); }, this);
    }
}

std::optional<QString> VPNHomeModel::copy(const DomainError& error) {
    switch (error.kind()) {
        case DomainError::Kind::SessionChanged: return std::nullopt;
        case DomainError::Kind::Business:
            if (error.serverCode() == 3303) return QString::fromUtf8(VPNStrings::noNodeAvailable);
            break;
        case DomainError::Kind::TunnelConnectFailed: return QString::fromUtf8(VPNStrings::nodeUnreachable);
        case DomainError::Kind::Network: return QString::fromUtf8(VPNStrings::networkFailed);
        case DomainError::Kind::VpnPermissionDenied: return QString::fromUtf8(VPNStrings::permissionDenied);
        case DomainError::Kind::DeviceIdentityUnavailable:
            return QString::fromUtf8(VPNStrings::deviceIdentityUnavailable);
        default: break;
    }
    return shownMessage(error.userMessage());
}

QString VPNHomeModel::shownMessage(const std::string& userMessage) {
    return qs(userMessage).replace(QString::fromUtf8(VPNStrings::serverDeviceWord),
                                   QString::fromUtf8(VPNStrings::localDeviceWord));
}

QCoro::Task<void> VPNHomeModel::disconnect(std::string trigger) {
    const auto alive = lifetime_.watch();
    // Raised before the cancel: a cancelled attempt that ends at once already
    // finds itself superseded.
    const int mine = ++attempt_;
    if (connectTask_) connectTask_->cancel();
    dismissDecisionPrompts();
    userInitiatedDisconnect_ = true;
    freezeConnectionTimer();
    mutate([](State& s) {
        s.phase = Phase::disconnecting();
        s.exitIP.reset();
    });
    co_await (*services_.disconnect)(std::move(trigger), false);
    if (!alive) co_return;
    // A connect started after the tunnel went down owns the phase now.
    if (attempt_ != mine) co_return;
    mutate([](State& s) { s.connectedSince.reset(); });
    setIdle();
}

void VPNHomeModel::spawnDisconnect(std::string trigger) {
    spawn([this, trigger = std::move(trigger)]() { return disconnect(trigger); }, this);
}

void VPNHomeModel::handle(const VPNStatus& status) {
    switch (status.kind()) {
        case VPNStatus::Kind::Connected:
            userInitiatedDisconnect_ = false;
            mutate([&](State& s) {
                s.connectedSince = status.connectedSince();
                s.phase = Phase::connected();
            });
            if (!state_.activeNode && !connectTask_ && !recoveredNodeId_) recoverActiveTunnel();
            return;
        case VPNStatus::Kind::Connecting:
            // A retry in progress stays visible.
            if (!state_.phase.is(Phase::Kind::Retrying)) mutate([](State& s) { s.phase = Phase::connecting(); });
            return;
        case VPNStatus::Kind::Reasserting: mutate([](State& s) { s.phase = Phase::reasserting(); }); return;
        case VPNStatus::Kind::Disconnecting:
            freezeConnectionTimer();
            mutate([](State& s) { s.phase = Phase::disconnecting(); });
            return;
        case VPNStatus::Kind::Disconnected:
        case VPNStatus::Kind::Invalid: break;
    }
    const auto previousSince = state_.connectedSince;
    const bool askedByUser = std::exchange(userInitiatedDisconnect_, false);
    mutate([](State& s) { s.connectedSince.reset(); });
    const Phase& phase = state_.phase;
    if (phase.is(Phase::Kind::Connected) || phase.is(Phase::Kind::Reasserting) ||
        phase.is(Phase::Kind::Disconnecting)) {
        setIdle();
    } else if (phase.isConnecting() && !connectTask_) {
        setIdle();
    }
    if (previousSince && !askedByUser) {
        spawn([this, previousSince]() { return handleSystemDisconnect(previousSince); }, this);
    }
}

bool VPNHomeModel::perform(ShellCommand command) {
    if (command == ShellCommand::ToggleConnection) {
        toggleConnection();
        return true;
    }
    if (command == ShellCommand::SwitchToAutoFastest) {
        selectAuto();
        return true;
    }
    return false;
}

void VPNHomeModel::handle(const ConnectStage& stage, int attempt) {
    if (attempt != attempt_ || !connectTask_) return;
    if (state_.phase.is(Phase::Kind::Idle) || state_.phase.is(Phase::Kind::Disconnecting)) return;
    switch (stage.kind()) {
        case ConnectStage::Kind::Preparing: {
            if (state_.phase.is(Phase::Kind::Connected)) return;
            if (guideAccepted_) {
                // The guide stays until the system's permission step was reported.
                if (!systemPermissionSeen_) return;
                guideAccepted_ = false;
                systemPermissionSeen_ = false;
                if (state_.prompt == VPNPrompt::authorizationGuide()) mutate([](State& s) { s.prompt.reset(); });
            }
            mutate([&](State& s) {
                s.connectStartedAt = stage.t0();
                s.phase = Phase::preparing();
            });
            return;
        }
        case ConnectStage::Kind::AwaitingUser: {
            const auto step = stage.userStep().value_or(ConnectUserStep::PermissionPrompt);
            if (step == ConnectUserStep::SystemPermission) systemPermissionSeen_ = true;
            mutate([&](State& s) { s.phase = Phase::awaitingUser(step); });
            return;
        }
        case ConnectStage::Kind::Retrying:
            mutate([&](State& s) { s.phase = Phase::retrying(stage.attempt()); });
            return;
        case ConnectStage::Kind::NodeAssigned: {
            if (!stage.node() || !stage.routingMode()) return;
            const ProtectionScope scope = protectionScopeFrom(*stage.routingMode(), stage.node()->routeType);
            mutate([&](State& s) {
                s.activeNode = *stage.node();
                s.activeRoutingMode = *stage.routingMode();
                s.scope = scope;
            });
            services_.localStore->saveLastScope(scope);
            return;
        }
    }
}

void VPNHomeModel::recoverActiveTunnel() {
    spawn([this](CancelToken token) { return recoverActiveTunnelTask(std::move(token)); }, this);
}

QCoro::Task<void> VPNHomeModel::recoverActiveTunnelTask(CancelToken token) {
    (void)token;
    const auto alive = lifetime_.watch();
    const auto summary = co_await services_.tunnel->activeTunnelSummary();
    if (!alive) co_return;
    if (!state_.phase.is(Phase::Kind::Connected) || state_.activeNode || !summary) co_return;
    recoveredNodeId_ = summary->nodeId;
    fillRecoveredNode();
}

void VPNHomeModel::fillRecoveredNode() {
    if (!state_.phase.is(Phase::Kind::Connected) || state_.activeNode || !recoveredNodeId_ || !state_.catalog) return;
    if (const Node* node = state_.catalog->node(recoveredNodeId_)) {
        const Node found = *node;
        mutate([&](State& s) { s.activeNode = found; });
    }
}

QCoro::Task<void> VPNHomeModel::handleSystemDisconnect(std::optional<Date> connectedSince) {
    const auto alive = lifetime_.watch();
    const auto reason = co_await services_.tunnel->lastDisconnectReason();
    if (!alive || !reason) co_return;
    std::optional<std::string> errorCode;
    switch (reason->kind()) {
        case TunnelDisconnectReason::Kind::ConnectionInvalid: errorCode = "health_check_rejected"; break;
        case TunnelDisconnectReason::Kind::NodeRetired: errorCode = "node_retired"; break;
        case TunnelDisconnectReason::Kind::NodeUnreachable: errorCode = "health_check_unreachable"; break;
        case TunnelDisconnectReason::Kind::Other: break;
    }
    co_await services_.disconnect->recordSystemDisconnect(connectedSince, errorCode);
    if (!alive) co_return;
    // A connect started meanwhile: the reason is only recorded.
    if (!state_.phase.is(Phase::Kind::Idle)) co_return;
    const bool active = isAppActive();
    const bool visible = active && isVPNPageInView();
    const QString notice = qs(reason->noticeMessage());
    switch (reason->kind()) {
        case TunnelDisconnectReason::Kind::ConnectionInvalid:
            if (active) {
                mutate([](State& s) { s.prompt = VPNPrompt::connectionInvalid(); });
                if (state_.presentsPromptsInWindowLayer)
                    requestWindowAttention();
                else
                    requestAttention();
            } else {
                deferPrompt(VPNPrompt::connectionInvalid(), false);
                post(VPNNotificationContent::disconnected(reason->noticeMessage()));
            }
            co_return;
        case TunnelDisconnectReason::Kind::NodeRetired:
        case TunnelDisconnectReason::Kind::NodeUnreachable:
            mutate([&](State& s) { s.errorMessage = notice; });
            if (!visible) post(VPNNotificationContent::disconnected(reason->noticeMessage()));
            co_return;
        case TunnelDisconnectReason::Kind::Other:
            mutate([&](State& s) { s.toastMessage = notice; });
            if (!visible) post(VPNNotificationContent::disconnected(reason->text()));
            co_return;
    }
}

void VPNHomeModel::refreshExitIP() {
    if (!state_.phase.is(Phase::Kind::Connected)) return;
    if (exitIPTask_) exitIPTask_->cancel();
    const int fetch = ++exitIPFetch_;
    mutate([](State& s) { s.isFetchingExitIP = true; });
    exitIPTask_ = spawn([this, fetch](CancelToken token) { return fetchExitIP(fetch, std::move(token)); }, this);
}

QCoro::Task<void> VPNHomeModel::fetchExitIP(int fetch, CancelToken token) {
    const auto alive = lifetime_.watch();
    std::optional<ExitIP> result;
    try {
        result = co_await (*services_.fetchExitIP)(token);
    } catch (...) {
        // A failure counts as no result.
    }
    // Replaced by a newer fetch, or ended by stop() or a reset, which cleared
    // the flag themselves.
    if (!alive || token.isCancelled() || fetch != exitIPFetch_) co_return;
    const bool connected = state_.phase.is(Phase::Kind::Connected);
    mutate([&](State& s) {
        s.isFetchingExitIP = false;
        s.exitIP = connected ? result : std::nullopt;
    });
}

void VPNHomeModel::consumeToast() {
    mutate([](State& s) { s.toastMessage.reset(); });
}

void VPNHomeModel::recordRecent(const TunnelProfile& profile) {
    if (profile.match.mode != TunnelMode::Pinned) return;
    const auto pinned = pinnedScope();
    if (!pinned) return;
    RecentNodeEntry entry;
    switch (pinned->scope) {
        case PinScope::Node:
            entry = {"node", profile.node.nodeId, profile.node.countryCode,
                     (countryName(profile.node.countryCode) + QStringLiteral(" · ") + qs(profile.node.name))
                         .toStdString()};
            break;
        case PinScope::Country:
            if (!pinned->countryCode) return;
            entry = {"country", *pinned->countryCode, *pinned->countryCode,
                     countryName(*pinned->countryCode).toStdString()};
            break;
        case PinScope::Province: {
            if (!pinned->provinceCode) return;
            const auto province = profile.node.provinceName ? std::optional<QString>(qs(*profile.node.provinceName))
                                                            : provinceName(pinned->provinceCode);
            QString title = countryName("CN");
            if (province) title += QStringLiteral(" · ") + *province;
            entry = {"province", *pinned->provinceCode, "CN", title.toStdString()};
            break;
        }
        case PinScope::Unknown: return;
    }
    const auto list = RecentNodes::inserting(entry, state_.recentNodes);
    mutate([&](State& s) { s.recentNodes = list; });
    services_.localStore->saveRecentNodes(list);
}

// ---- prompts and cancellation

void VPNHomeModel::receiveQuestion(VPNPrompt prompt, std::shared_ptr<DecisionSlot> slot, int attempt) {
    // A question of an older attempt is never shown.
    if (attempt != attempt_) {
        slot->resolve(false);
        return;
    }
    auto older = std::exchange(pendingDecision_, std::move(slot));
    mutate([&](State& s) { s.prompt = std::move(prompt); });
    if (older) older->resolve(false);
    requestAttention();
}

void VPNHomeModel::answerPrompt(bool yes) {
    if (!pendingDecision_) return;
    auto slot = std::exchange(pendingDecision_, nullptr);
    // The model's own state first: the answer resumes the attempt at once.
    if (yes && state_.prompt == VPNPrompt::authorizationGuide()) {
        // The guide stays while the system shows its own dialog.
        guideAccepted_ = true;
        systemPermissionSeen_ = false;
        mutate([](State& s) { s.phase = Phase::awaitingUser(ConnectUserStep::SystemPermission); });
    } else {
        mutate([](State& s) { s.prompt.reset(); });
    }
    slot->resolve(yes);
}

void VPNHomeModel::dismissPrompt() {
    if (!pendingDecision_) {
        mutate([](State& s) { s.prompt.reset(); });
        return;
    }
    answerPrompt(false);
}

void VPNHomeModel::dismissPromptByUser() {
    if (state_.prompt == VPNPrompt::authorizationGuide() &&
        state_.phase == Phase::awaitingUser(ConnectUserStep::SystemPermission)) {
        // The prompt closes when the disconnect ends the attempt.
        cancelAuthorization();
        return;
    }
    dismissPrompt();
}

void VPNHomeModel::connectAutomaticallyOnce() {
    mutate([](State& s) { s.prompt.reset(); });
    connect(true, "user");
}

void VPNHomeModel::reconnectAfterInvalidConnection() {
    mutate([](State& s) { s.prompt.reset(); });
    connect(false, "user");
}

void VPNHomeModel::showIPProtection() {
    mutate([](State& s) { s.prompt = VPNPrompt::ipProtection(); });
}

void VPNHomeModel::cancelPendingConnectionForAccountOperation() {
    if (!state_.phase.isConnecting()) return;
    ++attempt_;
    if (connectTask_) connectTask_->cancel();
    auto slot = std::exchange(pendingDecision_, nullptr);
    mutate([](State& s) { s.prompt.reset(); });
    setIdle();
    if (slot) slot->resolve(false);
}

void VPNHomeModel::cancelAuthorization() {
    spawnDisconnect("user");
}

bool VPNHomeModel::cancelConnectingForTermination() {
    if (!state_.phase.isConnecting()) return false;
    spawnDisconnect("user");
    return true;
}

void VPNHomeModel::dismissDecisionPrompts() {
    auto slot = std::exchange(pendingDecision_, nullptr);
    guideAccepted_ = false;
    systemPermissionSeen_ = false;
    if (state_.prompt == VPNPrompt::authorizationGuide()) mutate([](State& s) { s.prompt.reset(); });
    if (slot) slot->resolve(false);
}

void VPNHomeModel::setIdle() {
    mutate([](State& s) {
        s.phase = Phase::idle();
        s.activeNode.reset();
        s.activeRoutingMode.reset();
        s.connectStartedAt.reset();
        s.exitIP.reset();
    });
    recoveredNodeId_.reset();
    // Released, not cancelled.
    connectTask_.reset();
}

void VPNHomeModel::freezeConnectionTimer() {
    if (!state_.connectedSince) return;
    const double elapsed = secondsFromDuration(services_.now() - *state_.connectedSince);
    mutate([&](State& s) { s.frozenElapsed = elapsed > 0 ? elapsed : 0; });
}

void VPNHomeModel::deferPrompt(VPNPrompt prompt, bool avoidsTyping) {
    deferredPrompt_ = std::move(prompt);
    deferredAvoidsTyping_ = avoidsTyping;
}

void VPNHomeModel::presentDeferredPrompt() {
    if (!isAppActive() || !deferredPrompt_) return;
    bool overTyping = false;
    if (deferredAvoidsTyping_ && isUserTyping()) {
        const double now = typingDeferralClock();
        if (!typingDeferralStartedAt_) {
            typingDeferralStartedAt_ = now;
            scheduleTypingRecheck();
            return;
        }
        // NaN (a broken clock) counts as time not yet up.
        if (!(now - *typingDeferralStartedAt_ >= maxTypingDeferral)) {
            scheduleTypingRecheck();
            return;
        }
        overTyping = true;
    }
    auto prompt = std::exchange(deferredPrompt_, std::nullopt);
    deferredAvoidsTyping_ = false;
    typingDeferralStartedAt_.reset();
    // Only into an idle page with no other prompt.
    if (state_.prompt || !state_.phase.is(Phase::Kind::Idle)) return;
    const bool inPlace = prompt->kind() == VPNPrompt::Kind::ConnectionInvalid;
    mutate([&](State& s) { s.prompt = std::move(prompt); });
    mutate([&](State& s) { s.promptPresentedOverTyping = overTyping; });
    if (state_.presentsPromptsInWindowLayer && inPlace)
        requestWindowAttention();
    else
        requestAttention();
}

void VPNHomeModel::scheduleTypingRecheck() {
    if (typingRecheckTask_) return;
    const auto generation = resetGeneration_.current();
    typingRecheckTask_ =
        spawn([this, generation](CancelToken token) { return typingRecheck(generation, std::move(token)); }, this);
}

QCoro::Task<void> VPNHomeModel::typingRecheck(Generation::Value generation, CancelToken token) {
    const auto alive = lifetime_.watch();
    co_await typingRecheckSleep(typingRecheckInterval, token);
    if (!alive || token.isCancelled() || !resetGeneration_.isCurrent(generation)) co_return;
    typingRecheckTask_.reset();
    presentDeferredPrompt();
}

void VPNHomeModel::appDidBecomeActive() {
    presentDeferredPrompt();
}

void VPNHomeModel::pageVisibilityChanged(bool shown) {
    pageVisibility_.setShown(shown);
    if (shown) presentDeferredPrompt();
}

void VPNHomeModel::answerPageInViewFromVisibility() {
    isVPNPageInView = [this] { return pageVisibility_.isOnScreen(); };
}

void VPNHomeModel::post(VPNNotificationContent content) {
    auto* notifier = services_.notifier;
    if (!notifier) return;
    // Holds the notifier and the content, not the model; tied to the model,
    // which the notifier is only known to outlive.
    spawn([notifier, content = std::move(content)]() { return notifier->post(content); }, this);
}

void VPNHomeModel::openIncognitoWindow() {
    if (openIncognito) openIncognito();
}

void VPNHomeModel::requestAttentionFor(const VPNPrompt& prompt) {
    if (state_.presentsPromptsInWindowLayer && prompt.presentsInPlace())
        requestWindowAttention();
    else
        requestAttention();
}

// ---- rate-limit deadline

void VPNHomeModel::armRateLimitDeadline() {
    if (!state_.rateLimitedUntil || !services_.sleeper) return;
    if (rateLimitTask_) rateLimitTask_->cancel();
    const Date until = *state_.rateLimitedUntil;
    rateLimitTask_ =
        spawn([this, until](CancelToken token) { return rateLimitDeadline(until, std::move(token)); }, this);
}

// Nothing in the state changes when the deadline passes, yet the power button
// and the menu-bar switch read it: the model publishes a change then.
QCoro::Task<void> VPNHomeModel::rateLimitDeadline(Date until, CancelToken token) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    // Waits in slices of at most a day, so a saturated deadline never
    // overflows the wait.
    constexpr auto slice = std::chrono::hours(24);
    for (;;) {
        const Date now = services_.now();
        if (now >= until) break;
        const auto left = until - now;
        const Nanoseconds wait = left > slice ? Nanoseconds(slice) : std::chrono::duration_cast<Nanoseconds>(left);
        const auto outcome = co_await services_.sleeper->sleepQuietly(wait, token);
        if (!alive || outcome == SleepOutcome::Cancelled || !resetGeneration_.isCurrent(generation)) co_return;
    }
    if (state_.rateLimitedUntil != until) co_return;
    Q_EMIT changed();
}

// ---- pinning and place selection

namespace {

QString pinIdentifier(const PendingPin& pending) {
    if (!pending.target) return QStringLiteral("auto");
    return QString::fromUtf8(toWire(pending.target->scope)) + QLatin1Char(':') + qs(pending.target->value);
}

bool usable(const std::optional<LoadLevel>& level) {
    return level != LoadLevel::Maintenance;
}

}  // namespace

QString VPNHomeModel::provinceTitle(const ProvinceSummary& province) const {
    return countryName("CN") + QString::fromUtf8(VPNStrings::placeSeparator) + qs(province.name);
}

void VPNHomeModel::selectAuto() {
    if (!pinnedScope()) return;
    requestPin(PendingPin{std::nullopt, QString::fromUtf8(VPNStrings::autoFastest), std::nullopt}, false);
}

void VPNHomeModel::selectCountry(const CountrySummary& country) {
    if (isPinnedRegion(country.countryCode)) {
        if (country.hasAreas)
            navigate(DesignFrame::M04);
        else
            openServerList(country);
        return;
    }
    if (country.nodeCount < 1 || !usable(country.loadLevel)) return;
    requestPin(PendingPin{PinTarget{PinScope::Country, country.countryCode}, countryName(country.countryCode),
                          std::nullopt},
               false);
}

void VPNHomeModel::selectProvince(const ProvinceSummary& province) {
    if (province.nodeCount < 1 || !usable(province.loadLevel)) return;
    requestPin(PendingPin{PinTarget{PinScope::Province, province.provinceCode}, provinceTitle(province), std::nullopt},
               true);
}

void VPNHomeModel::selectFastestProvince() {
    requestPin(PendingPin{PinTarget{PinScope::Country, "CN"}, countryName("CN"), std::nullopt}, false);
}

void VPNHomeModel::selectRecent(const RecentNodeEntry& entry) {
    const auto target = entry.pinTarget();
    if (!target) return;
    requestPin(PendingPin{*target, qs(entry.title), std::nullopt}, false);
}

void VPNHomeModel::selectServer(const Node& node) {
    if (!node.available || !usable(node.loadLevel)) return;
    requestPin(PendingPin{PinTarget{PinScope::Node, node.nodeId}, qs(node.name),
                          ServerListPresentation::pinnedToast(node)},
               false);
}

void VPNHomeModel::selectServerListAuto() {
    if (!state_.serverList) return;
    const ServerListTarget list = *state_.serverList;
    const PinTarget target = list.provinceCode ? PinTarget{PinScope::Province, *list.provinceCode}
                                               : PinTarget{PinScope::Country, list.countryCode};
    requestPin(PendingPin{target, list.title,
                          QStringLiteral("已固定 ") + list.title + QStringLiteral("，自动选择延迟最低的服务器")},
               false);
}

void VPNHomeModel::requestPin(PendingPin pending, bool connectAfterPin) {
    // One pin at a time: a request meanwhile is dropped, not queued.
    if (state_.pinningId) return;
    if (state_.phase.is(Phase::Kind::Disconnecting)) return;
    if (pending.target && isCurrentPin(*pending.target)) {
        if (connectAfterPin && state_.phase.is(Phase::Kind::Idle)) connect(false, "user");
        return;
    }
    if (state_.phase.is(Phase::Kind::Idle)) {
        spawn([this, pending = std::move(pending), connectAfterPin]() { return performPin(pending, connectAfterPin); },
              this);
        return;
    }
    // The connection goes on until the user confirms.
    mutate([&](State& s) { s.prompt = VPNPrompt::reconnect(std::move(pending)); });
}

void VPNHomeModel::confirmReconnect() {
    if (!state_.prompt || state_.prompt->kind() != VPNPrompt::Kind::Reconnect || !state_.prompt->pending()) return;
    PendingPin pending = *state_.prompt->pending();
    mutate([](State& s) { s.prompt.reset(); });
    spawn([this, pending = std::move(pending)]() { return confirmedPin(pending); }, this);
}

QCoro::Task<void> VPNHomeModel::confirmedPin(PendingPin pending) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    co_await disconnect("system");
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await performPin(std::move(pending), true);
}

QCoro::Task<void> VPNHomeModel::performPin(PendingPin pending, bool connectAfterward) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    // Set before the first await: it serialises pins.
    const QString identifier = pinIdentifier(pending);
    mutate([&](State& s) { s.pinningId = identifier; });
    std::optional<DomainError> failure;
    try {
        if (!pending.target) {
            co_await (*services_.unpin)();
        } else if (pending.target->scope == PinScope::Province) {
            co_await services_.pinRegion->pinProvince(pending.target->value);
        } else if (pending.target->scope == PinScope::Country) {
            co_await services_.pinRegion->pinCountry(pending.target->value);
        } else {
            co_await (*services_.pinNode)(pending.target->value);
        }
    } catch (...) {
        failure = DomainError::wrap(std::current_exception());
    }
    // A sign-out in between: the next account's page is left alone.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (failure) {
        QString toast;
        switch (failure->kind()) {
            case DomainError::Kind::SessionChanged: toast = QString::fromUtf8(VPNStrings::pinFailedSessionChanged); break;
            case DomainError::Kind::DeviceIdentityUnavailable:
                toast = QString::fromUtf8(VPNStrings::deviceIdentityUnavailable);
                break;
            default: toast = shownMessage(failure->userMessage()); break;
        }
        mutate([&](State& s) { s.toastMessage = toast; });
        co_await reloadProfile();
        if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
        mutate([](State& s) { s.pinningId.reset(); });
        co_return;
    }
    co_await reloadCatalog();
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await reloadProfile();
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (connectAfterward) connect(false, "system");
    if (pending.successToast) {
        mutate([&](State& s) {
            s.toastMessage = pending.successToast;
            s.serverList.reset();
        });
    }
    mutate([](State& s) { s.pinningId.reset(); });
}

bool VPNHomeModel::isCurrentPin(const PinTarget& target) const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != target.scope) return false;
    switch (target.scope) {
        case PinScope::Node: return pinned->nodeId == target.value;
        case PinScope::Country: return pinned->countryCode == target.value;
        case PinScope::Province: return pinned->provinceCode == target.value;
        case PinScope::Unknown: return false;
    }
    return false;
}

bool VPNHomeModel::isPinnedRegion(const std::string& countryCode) const {
    const auto pinned = pinnedScope();
    if (!pinned) return false;
    switch (pinned->scope) {
        case PinScope::Province: return countryCode == "CN";
        case PinScope::Country: return pinned->countryCode == countryCode;
        case PinScope::Node: return pinnedServerCountry() == countryCode;
        case PinScope::Unknown: return false;
    }
    return false;
}

std::optional<std::string> VPNHomeModel::pinnedServerId() const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != PinScope::Node) return std::nullopt;
    return pinned->nodeId;
}

// ---- server lists and areas

bool VPNHomeModel::hasServers(const std::string& countryCode, const std::optional<std::string>& provinceCode) const {
    if (!state_.catalog) return false;
    for (const auto& node : state_.catalog->nodes) {
        if (node.countryCode != countryCode) continue;
        if (!provinceCode || node.provinceCode == provinceCode) return true;
    }
    return false;
}

void VPNHomeModel::openNodeSelection(const std::optional<std::string>& preferServersOf) {
    navigate(DesignFrame::M03);
    if (!preferServersOf || !hasServers(*preferServersOf, std::nullopt)) return;
    const ServerListTarget list{*preferServersOf, std::nullopt, countryName(*preferServersOf)};
    mutate([&](State& s) { s.serverList = list; });
}

void VPNHomeModel::openServerList(const CountrySummary& country) {
    if (!hasServers(country.countryCode, std::nullopt)) return;
    const ServerListTarget list{country.countryCode, std::nullopt, countryName(country.countryCode)};
    mutate([&](State& s) { s.serverList = list; });
}

void VPNHomeModel::openServerList(const ProvinceSummary& province) {
    if (!hasServers("CN", province.provinceCode)) return;
    const ServerListTarget list{"CN", province.provinceCode, provinceTitle(province)};
    mutate([&](State& s) { s.serverList = list; });
}

void VPNHomeModel::closeServerList() {
    mutate([](State& s) { s.serverList.reset(); });
}

bool VPNHomeModel::isServerListAutoPinned(const ServerListTarget& target) const {
    const auto pinned = pinnedScope();
    if (!pinned) return false;
    if (target.provinceCode)
        return pinned->scope == PinScope::Province && pinned->provinceCode == target.provinceCode;
    return pinned->scope == PinScope::Country && pinned->countryCode == target.countryCode;
}

std::optional<std::string> VPNHomeModel::pinnedServerCountry() const {
    const auto pinned = pinnedScope();
    if (!pinned || pinned->scope != PinScope::Node) return std::nullopt;
    if (state_.catalog) {
        if (const Node* node = state_.catalog->node(pinned->nodeId)) return node->countryCode;
    }
    return pinned->countryCode;
}

QCoro::Task<void> VPNHomeModel::loadAreas() {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    if (!state_.areas) mutate([](State& s) { s.areasState = LoadState::loading(); });
    std::optional<NodeAreas> loaded;
    try {
        loaded = co_await (*services_.loadAreas)("CN");
    } catch (...) {
    }
    // A sign-out in between: the areas are the next account's to load.
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    if (loaded) {
        NodeAreas sorted = loaded->sortedByAreaOrder();
        mutate([&](State& s) {
            s.areas = std::move(sorted);
            s.areasState = LoadState::loaded();
        });
    } else {
        mutate([](State& s) {
            s.areasState = s.areas ? LoadState::loaded() : LoadState::failed(VPNStrings::areasLoadFailed);
        });
    }
}

void VPNHomeModel::chooseOtherServer() {
    mutate([](State& s) { s.prompt.reset(); });
    openNodeSelection(pinnedServerCountry());
}

}  // namespace qiv
