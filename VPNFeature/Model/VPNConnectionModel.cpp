#include "VPNFeature/Model/VPNConnectionModel.h"

#include "VPNFeature/Model/HomeConnectInteraction.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Presentation/VPNMessages.h"
#include "VPNFeature/VPNStrings.h"

#include <chrono>
#include <exception>
#include <utility>

namespace qiv {

namespace {

// `now` moved on by `seconds`, the latest date when that lies beyond the range.
Date addingSeconds(Date now, std::int64_t seconds) {
    const auto headroom = std::chrono::duration_cast<std::chrono::seconds>(Date::max() - now).count();
    if (seconds >= headroom) return Date::max();
    return now + std::chrono::seconds(seconds);
}

}  // namespace

VPNConnectionModel::VPNConnectionModel(VPNServices services, VPNNodeChoiceModel& places, VPNModelHooks hooks,
                                       QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      places_(places),
      state_([this](const State& previous) { announce(previous); }, initialState(*services_.localStore)),
      clock_(hooks.clock ? *hooks.clock : systemClock_),
      sleeper_(hooks.sleeper ? *hooks.sleeper : timerSleeper_),
      hooks_(std::move(hooks)) {
    if (!hooks_.requestAttention) hooks_.requestAttention = [] {};
    if (!hooks_.requestWindowAttention) hooks_.requestWindowAttention = [] {};
    if (!hooks_.isAppActive) hooks_.isAppActive = [] { return true; };
    if (!hooks_.permitsConnection) hooks_.permitsConnection = [] { return true; };
    if (!hooks_.isVPNPageInView) hooks_.isVPNPageInView = [] { return true; };
    if (!hooks_.isUserTyping) hooks_.isUserTyping = [] { return false; };
    pageVisibility_.onBecameVisible = [this, alive = lifetime_.watch()] {
        if (alive) presentDeferredPrompt();
    };
    places_.setReconnecting(this);
    // The node choice's texts show in the page's toast; a catalogue that
    // comes in may hold the node of a tunnel adopted at start-up.
    QObject::connect(&places_, &VPNNodeChoiceModel::toastRequested, this,
                     [this](const QString& text) { mutate([&](State& s) { s.toastMessage = text; }); });
    QObject::connect(&places_, &VPNNodeChoiceModel::catalogReloaded, this, [this] { fillRecoveredNode(); });
}

VPNConnectionModel::State VPNConnectionModel::initialState(VPNLocalStoring& store) {
    State state;
    state.scope = store.loadLastScope().value_or(ProtectionScope::Rule);
    return state;
}

VPNConnectionModel::~VPNConnectionModel() {
    lifetime_.end();
    places_.setReconnecting(nullptr);
    for (auto* task : {&statusTask_, &authorizationTask_, &typingRecheckTask_, &rateLimitTask_}) {
        if (*task) (*task)->cancel();
    }
    // A question still waiting is answered no.
    if (auto slot = std::exchange(pendingDecision_, nullptr)) slot->resolve(false);
}

template <class Change>
void VPNConnectionModel::mutate(Change change) {
    state_.mutate([&](State& next) {
        const auto shown = next.prompt;
        change(next);
        // A new prompt was not presented over typing until said so.
        if (next.prompt != shown) next.promptPresentedOverTyping = false;
    });
}

// After every real change. A change of phase is where a running speed test
// stops ("网络发生变化，测速已中断").
void VPNConnectionModel::announce(const State& previous) {
    if (previous.phase != state_->phase) Q_EMIT phaseChanged();
    if (previous.prompt != state_->prompt && modalChannel_) {
        const auto wish = modalWish();
        if (wish != modalChannel_->value()) modalChannel_->send(wish);
    }
    Q_EMIT changed();
}
std::optional<ShellModalClass> VPNConnectionModel::modalWish() const {
    if (!state_->prompt) return std::nullopt;
    if (*state_->prompt == VPNPrompt::authorizationGuide() && guideInWindow_) return std::nullopt;
    return state_->prompt->modalClass();
}

void VPNConnectionModel::attachWindowModalLayer(ShellWindowModalHost& host, std::function<QWidget*()> overlay) {
    if (!modalChannel_) modalChannel_ = new ShellModalStateChannel(modalWish(), this);
    host.registerSource(ShellWindowModalSource{
        .id = QStringLiteral("vpn"),
        .state = modalChannel_,
        .view = std::move(overlay),
        .dismiss =
            [this, alive = lifetime_.watch()] {
                if (alive) dismissPromptByUser();
            },
    });
    mutate([](State& s) { s.presentsPromptsInWindowLayer = true; });
}

// ---- life cycle

void VPNConnectionModel::startObserving() {
    statusTask_ = spawn(
        [this, stream = (*services_.observe)()](CancelToken token) { return observeStatus(stream, std::move(token)); },
        this);
    authorizationTask_ = spawn([this, stream = services_.tunnel->authorizationUpdates()](
                                   CancelToken token) { return observeAuthorization(stream, std::move(token)); },
                               this);
}

QCoro::Task<void> VPNConnectionModel::observeStatus(AsyncStream<VPNStatus> stream, CancelToken token) {
    const auto alive = lifetime_.watch();
    for (;;) {
        auto status = co_await stream.next(token);
        if (!alive || !status) co_return;
        handle(*status);
    }
}

QCoro::Task<void> VPNConnectionModel::observeAuthorization(AsyncStream<TunnelAuthorizationStatus> stream,
                                                           CancelToken token) {
    const auto alive = lifetime_.watch();
    for (;;) {
        auto status = co_await stream.next(token);
        if (!alive || !status) co_return;
        mutate([&](State& s) { s.authorization = *status; });
    }
}

void VPNConnectionModel::stop() {
    if (statusTask_) statusTask_->cancel();
    statusTask_.reset();
    if (authorizationTask_) authorizationTask_->cancel();
    authorizationTask_.reset();
    places_.stopExitIP();
}

void VPNConnectionModel::resetForSignOut(bool clearSpeedtestHistory) {
    // Whatever the previous account's loads and rechecks bring back is dropped.
    resetGeneration_.advance();
    mutate([](State& s) {
        s.scope = ProtectionScope::Rule;
        s.prompt.reset();
        s.errorMessage.reset();
        s.toastMessage.reset();
        // One account's rate limit is not the next one's.
        s.rateLimitedUntil.reset();
    });
    if (rateLimitTask_) rateLimitTask_->cancel();
    rateLimitTask_.reset();
    deferredPrompt_.reset();
    deferredAvoidsTyping_ = false;
    if (typingRecheckTask_) typingRecheckTask_->cancel();
    typingRecheckTask_.reset();
    typingDeferralStartedAt_.reset();
    recoveredNodeId_.reset();
    // The speed test is reset by its owner, the home model.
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

void VPNConnectionModel::setTrayShown(bool shown) {
    if (shown == trayShown_) return;
    trayShown_ = shown;
    Q_EMIT changed();
}

bool VPNConnectionModel::isRunningFromInstallLayout() const {
    return services_.isRunningFromInstallLayout ? services_.isRunningFromInstallLayout() : true;
}

// ---- connect, disconnect and status

void VPNConnectionModel::toggleConnection() {
    const Nanoseconds t = clock_.uptime();
    if (lastToggleAt_) {
        const Nanoseconds since = t - *lastToggleAt_;
        if (since >= Nanoseconds::zero() && since < toggleDebounce) return;
    }
    lastToggleAt_ = t;
    switch (state_->phase.kind()) {
        case Phase::Kind::Disconnecting: return;
        case Phase::Kind::Idle: connect(false, "user"); return;
        default: spawnDisconnect("user"); return;
    }
}

void VPNConnectionModel::connect(bool forceAuto, std::string trigger) {
    if (!permitsConnection()) return;
    if (!state_->phase.is(Phase::Kind::Idle)) return;
    if (isRateLimited()) return;
    const Date startedAt = services_.clock->now();
    mutate([&](State& s) {
        s.errorMessage.reset();
        s.toastMessage.reset();
        s.frozenElapsed = 0;
        s.connectStartedAt = startedAt;
        s.phase = Phase::preparing();
    });
    awaitingConnectedStatus_ = false;
    const int number = ++attempt_;
    auto interaction = std::make_shared<HomeConnectInteraction>(*this, number);
    // A newer attempt's handle replaces an older one without cancelling it;
    // the older one's results are dropped by their number.
    connectTask_ =
        spawn([this, interaction, trigger = std::move(trigger), forceAuto, number](
                  CancelToken token) { return runAttempt(interaction, trigger, forceAuto, number, std::move(token)); },
              this);
}

QCoro::Task<void> VPNConnectionModel::runAttempt(std::shared_ptr<HomeConnectInteraction> interaction,
                                                 std::string trigger, bool forceAuto, int attempt, CancelToken token) {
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
        if (!state_->phase.is(Phase::Kind::Disconnecting)) setIdle();
        dismissDecisionPrompts();
    }
}

void VPNConnectionModel::didConnect(const TunnelProfile& profile, int attempt) {
    if (attempt != attempt_) return;
    if (state_->phase.is(Phase::Kind::Idle) || state_->phase.is(Phase::Kind::Disconnecting)) return;
    const ProtectionScope scope = protectionScopeFrom(profile.routing.mode, profile.node.routeType);
    mutate([&](State& s) {
        s.activeNode = profile.node;
        s.activeRoutingMode = profile.routing.mode;
        s.scope = scope;
    });
    services_.localStore->saveLastScope(scope);
    places_.recordRecent(profile);
    post(VPNNotificationContent::connected(places_.placeLabel(profile.node).toStdString(), scope));
    // The phase is the status stream's: the exit IP waits for it when the
    // result came first.
    if (state_->phase.is(Phase::Kind::Connected))
        refreshExitIP();
    else
        awaitingConnectedStatus_ = true;
}

void VPNConnectionModel::didFail(const DomainError& error, int attempt) {
    if (attempt != attempt_) return;
    dismissDecisionPrompts();
    const Date now = services_.clock->now();
    mutate([&](State& s) {
        ++s.failureCount;
        switch (error.kind()) {
            case DomainError::Kind::RateLimited:
            case DomainError::Kind::Server:
            case DomainError::Kind::Decoding:
                s.errorMessage.reset();
                s.toastMessage = VPNMessages::shownMessage(error.userMessage());
                break;
            default:
                s.errorMessage = VPNMessages::copy(error);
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
    if (state_->prompt) requestAttentionFor(*state_->prompt);
    if (error.kind() == DomainError::Kind::Business && error.serverCode() == 3302) {
        spawn([places = &places_]() { return places->reloadProfile(); }, &places_);
    }
}

QCoro::Task<void> VPNConnectionModel::disconnect(std::string trigger) {
    const auto alive = lifetime_.watch();
    // Raised before the cancel: a cancelled attempt that ends at once already
    // finds itself superseded.
    const int mine = ++attempt_;
    if (connectTask_) connectTask_->cancel();
    dismissDecisionPrompts();
    userInitiatedDisconnect_ = true;
    freezeConnectionTimer();
    mutate([](State& s) { s.phase = Phase::disconnecting(); });
    places_.clearExitIP();
    co_await (*services_.disconnect)(std::move(trigger), false);
    if (!alive) co_return;
    // A connect started after the tunnel went down owns the phase now.
    if (attempt_ != mine) co_return;
    mutate([](State& s) { s.connectedSince.reset(); });
    setIdle();
}

void VPNConnectionModel::spawnDisconnect(std::string trigger) {
    spawn([this, trigger = std::move(trigger)]() { return disconnect(trigger); }, this);
}

void VPNConnectionModel::handle(const VPNStatus& status) {
    switch (status.kind()) {
        case VPNStatus::Kind::Connected: {
            // The one place where the connection is up.
            userInitiatedDisconnect_ = false;
            const bool entering = !state_->phase.is(Phase::Kind::Connected);
            mutate([&](State& s) {
                s.connectedSince = status.connectedSince();
                s.phase = Phase::connected();
            });
            if (entering && std::exchange(awaitingConnectedStatus_, false)) refreshExitIP();
            if (!state_->activeNode && !connectTask_ && !recoveredNodeId_) recoverActiveTunnel();
            return;
        }
        case VPNStatus::Kind::Connecting:
            // A retry in progress stays visible.
            if (!state_->phase.is(Phase::Kind::Retrying)) mutate([](State& s) { s.phase = Phase::connecting(); });
            return;
        case VPNStatus::Kind::Reasserting: mutate([](State& s) { s.phase = Phase::reasserting(); }); return;
        case VPNStatus::Kind::Disconnecting:
            freezeConnectionTimer();
            mutate([](State& s) { s.phase = Phase::disconnecting(); });
            return;
        case VPNStatus::Kind::Disconnected:
        case VPNStatus::Kind::Invalid: break;
    }
    const auto previousSince = state_->connectedSince;
    const bool askedByUser = std::exchange(userInitiatedDisconnect_, false);
    mutate([](State& s) { s.connectedSince.reset(); });
    const Phase& phase = state_->phase;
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

void VPNConnectionModel::handle(const ConnectStage& stage, int attempt) {
    if (attempt != attempt_ || !connectTask_) return;
    if (state_->phase.is(Phase::Kind::Idle) || state_->phase.is(Phase::Kind::Disconnecting)) return;
    switch (stage.kind()) {
        case ConnectStage::Kind::Preparing: {
            if (state_->phase.is(Phase::Kind::Connected)) return;
            if (guideAccepted_) {
                // The guide stays until the system's permission step was reported.
                if (!systemPermissionSeen_) return;
                guideAccepted_ = false;
                systemPermissionSeen_ = false;
                if (state_->prompt == VPNPrompt::authorizationGuide()) mutate([](State& s) { s.prompt.reset(); });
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

void VPNConnectionModel::recoverActiveTunnel() {
    spawn([this](CancelToken token) { return recoverActiveTunnelTask(std::move(token)); }, this);
}

QCoro::Task<void> VPNConnectionModel::recoverActiveTunnelTask(CancelToken token) {
    (void)token;
    const auto alive = lifetime_.watch();
    const auto summary = co_await services_.tunnel->activeTunnelSummary();
    if (!alive) co_return;
    if (!state_->phase.is(Phase::Kind::Connected) || state_->activeNode || !summary) co_return;
    recoveredNodeId_ = summary->nodeId;
    fillRecoveredNode();
}

void VPNConnectionModel::fillRecoveredNode() {
    const auto& catalog = places_.state().catalog;
    if (!state_->phase.is(Phase::Kind::Connected) || state_->activeNode || !recoveredNodeId_ || !catalog) return;
    if (const Node* node = catalog->node(recoveredNodeId_)) {
        const Node found = *node;
        mutate([&](State& s) { s.activeNode = found; });
    }
}

QCoro::Task<void> VPNConnectionModel::handleSystemDisconnect(std::optional<Date> connectedSince) {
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
    if (!state_->phase.is(Phase::Kind::Idle)) co_return;
    const bool active = hooks_.isAppActive();
    const bool visible = active && isVPNPageInView();
    const QString notice = QString::fromStdString(reason->noticeMessage());
    switch (reason->kind()) {
        case TunnelDisconnectReason::Kind::ConnectionInvalid:
            if (active) {
                mutate([](State& s) { s.prompt = VPNPrompt::connectionInvalid(); });
                if (state_->presentsPromptsInWindowLayer)
                    hooks_.requestWindowAttention();
                else
                    hooks_.requestAttention();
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

void VPNConnectionModel::refreshExitIP() {
    if (!state_->phase.is(Phase::Kind::Connected)) return;
    // Kept only while still connected when the answer comes.
    places_.refreshExitIP(
        [this, alive = lifetime_.watch()] { return alive && state_->phase.is(Phase::Kind::Connected); });
}

void VPNConnectionModel::consumeToast() {
    mutate([](State& s) { s.toastMessage.reset(); });
}

// ---- prompts and cancellation

void VPNConnectionModel::receiveQuestion(VPNPrompt prompt, std::shared_ptr<DecisionSlot> slot, int attempt) {
    // A question of an older attempt is never shown.
    if (attempt != attempt_) {
        slot->resolve(false);
        return;
    }
    auto older = std::exchange(pendingDecision_, std::move(slot));
    // The page first, then the question: a question shown in a window of its
    // own (the guide) comes up over the main window, not under it.
    hooks_.requestAttention();
    mutate([&](State& s) { s.prompt = std::move(prompt); });
    if (older) older->resolve(false);
}

void VPNConnectionModel::answerPrompt(bool yes) {
    if (!pendingDecision_) return;
    auto slot = std::exchange(pendingDecision_, nullptr);
    // The model's own state first: the answer resumes the attempt at once.
    if (yes && state_->prompt == VPNPrompt::authorizationGuide()) {
        // The guide stays while the system shows its own dialog.
        guideAccepted_ = true;
        systemPermissionSeen_ = false;
        mutate([](State& s) { s.phase = Phase::awaitingUser(ConnectUserStep::SystemPermission); });
    } else {
        mutate([](State& s) { s.prompt.reset(); });
    }
    slot->resolve(yes);
}

void VPNConnectionModel::dismissPrompt() {
    if (!pendingDecision_) {
        mutate([](State& s) { s.prompt.reset(); });
        return;
    }
    answerPrompt(false);
}

void VPNConnectionModel::dismissPromptByUser() {
    if (state_->prompt == VPNPrompt::authorizationGuide() &&
        state_->phase == Phase::awaitingUser(ConnectUserStep::SystemPermission)) {
        // The prompt closes when the disconnect ends the attempt.
        cancelAuthorization();
        return;
    }
    dismissPrompt();
}

void VPNConnectionModel::connectAutomaticallyOnce() {
    mutate([](State& s) { s.prompt.reset(); });
    connect(true, "user");
}

void VPNConnectionModel::reconnectAfterInvalidConnection() {
    mutate([](State& s) { s.prompt.reset(); });
    connect(false, "user");
}

void VPNConnectionModel::showIPProtection() {
    mutate([](State& s) { s.prompt = VPNPrompt::ipProtection(); });
}

void VPNConnectionModel::cancelPendingConnectionForAccountOperation() {
    if (!state_->phase.isConnecting()) return;
    ++attempt_;
    if (connectTask_) connectTask_->cancel();
    auto slot = std::exchange(pendingDecision_, nullptr);
    mutate([](State& s) { s.prompt.reset(); });
    setIdle();
    if (slot) slot->resolve(false);
}

void VPNConnectionModel::cancelAuthorization() {
    spawnDisconnect("user");
}

bool VPNConnectionModel::cancelConnectingForTermination() {
    if (!state_->phase.isConnecting()) return false;
    spawnDisconnect("user");
    return true;
}

void VPNConnectionModel::dismissDecisionPrompts() {
    auto slot = std::exchange(pendingDecision_, nullptr);
    guideAccepted_ = false;
    systemPermissionSeen_ = false;
    if (state_->prompt == VPNPrompt::authorizationGuide()) mutate([](State& s) { s.prompt.reset(); });
    if (slot) slot->resolve(false);
}

void VPNConnectionModel::setIdle() {
    mutate([](State& s) {
        s.phase = Phase::idle();
        s.activeNode.reset();
        s.activeRoutingMode.reset();
        s.connectStartedAt.reset();
    });
    places_.clearExitIP();
    awaitingConnectedStatus_ = false;
    recoveredNodeId_.reset();
    // Released, not cancelled.
    connectTask_.reset();
}

void VPNConnectionModel::freezeConnectionTimer() {
    if (!state_->connectedSince) return;
    const double elapsed = secondsFromDuration(services_.clock->now() - *state_->connectedSince);
    mutate([&](State& s) { s.frozenElapsed = elapsed > 0 ? elapsed : 0; });
}

void VPNConnectionModel::deferPrompt(VPNPrompt prompt, bool avoidsTyping) {
    deferredPrompt_ = std::move(prompt);
    deferredAvoidsTyping_ = avoidsTyping;
}

void VPNConnectionModel::presentDeferredPrompt() {
    if (!hooks_.isAppActive() || !deferredPrompt_) return;
    bool overTyping = false;
    if (deferredAvoidsTyping_ && hooks_.isUserTyping()) {
        const Nanoseconds now = clock_.uptime();
        if (!typingDeferralStartedAt_) {
            typingDeferralStartedAt_ = now;
            scheduleTypingRecheck();
            return;
        }
        if (now - *typingDeferralStartedAt_ < maxTypingDeferral) {
            scheduleTypingRecheck();
            return;
        }
        overTyping = true;
    }
    auto prompt = std::exchange(deferredPrompt_, std::nullopt);
    deferredAvoidsTyping_ = false;
    typingDeferralStartedAt_.reset();
    // Only into an idle page with no other prompt.
    if (state_->prompt || !state_->phase.is(Phase::Kind::Idle)) return;
    const bool inPlace = prompt->kind() == VPNPrompt::Kind::ConnectionInvalid;
    mutate([&](State& s) { s.prompt = std::move(prompt); });
    mutate([&](State& s) { s.promptPresentedOverTyping = overTyping; });
    if (state_->presentsPromptsInWindowLayer && inPlace)
        hooks_.requestWindowAttention();
    else
        hooks_.requestAttention();
}

void VPNConnectionModel::scheduleTypingRecheck() {
    if (typingRecheckTask_) return;
    const auto generation = resetGeneration_.current();
    typingRecheckTask_ =
        spawn([this, generation](CancelToken token) { return typingRecheck(generation, std::move(token)); }, this);
}

QCoro::Task<void> VPNConnectionModel::typingRecheck(Generation::Value generation, CancelToken token) {
    const auto alive = lifetime_.watch();
    co_await sleeper_.sleep(typingRecheckInterval, token);
    if (!alive || token.isCancelled() || !resetGeneration_.isCurrent(generation)) co_return;
    typingRecheckTask_.reset();
    presentDeferredPrompt();
}

void VPNConnectionModel::appDidBecomeActive() {
    presentDeferredPrompt();
}

void VPNConnectionModel::pageVisibilityChanged(bool shown) {
    pageVisibility_.setShown(shown);
    if (shown) presentDeferredPrompt();
}

void VPNConnectionModel::answerPageInViewFromVisibility() {
    hooks_.isVPNPageInView = [this] { return pageVisibility_.isOnScreen(); };
}

void VPNConnectionModel::post(VPNNotificationContent content) {
    auto* notifier = services_.notifier;
    if (!notifier) return;
    // Holds the notifier and the content, not the model; tied to the model,
    // which the notifier is only known to outlive.
    spawn([notifier, content = std::move(content)]() { return notifier->post(content); }, this);
}

void VPNConnectionModel::openIncognitoWindow() {
    if (openIncognito_) openIncognito_();
}

void VPNConnectionModel::requestAttentionFor(const VPNPrompt& prompt) {
    if (state_->presentsPromptsInWindowLayer && prompt.presentsInPlace())
        hooks_.requestWindowAttention();
    else
        hooks_.requestAttention();
}

// ---- rate-limit deadline

void VPNConnectionModel::armRateLimitDeadline() {
    if (!state_->rateLimitedUntil || !services_.sleeper) return;
    if (rateLimitTask_) rateLimitTask_->cancel();
    const Date until = *state_->rateLimitedUntil;
    rateLimitTask_ =
        spawn([this, until](CancelToken token) { return rateLimitDeadline(until, std::move(token)); }, this);
}

// Nothing in the state changes when the deadline passes, yet the power button
// and the menu-bar switch read it: the model publishes a change then.
QCoro::Task<void> VPNConnectionModel::rateLimitDeadline(Date until, CancelToken token) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    // Waits in slices of at most a day, so a saturated deadline never
    // overflows the wait.
    constexpr auto slice = std::chrono::hours(24);
    for (;;) {
        const Date now = services_.clock->now();
        if (now >= until) break;
        const auto left = until - now;
        const Nanoseconds wait = left > slice ? Nanoseconds(slice) : std::chrono::duration_cast<Nanoseconds>(left);
        const auto outcome = co_await services_.sleeper->sleepQuietly(wait, token);
        if (!alive || outcome == SleepOutcome::Cancelled || !resetGeneration_.isCurrent(generation)) co_return;
    }
    if (state_->rateLimitedUntil != until) co_return;
    Q_EMIT changed();
}

// ---- new places

void VPNConnectionModel::confirmReconnect() {
    if (!state_->prompt || state_->prompt->kind() != VPNPrompt::Kind::Reconnect || !state_->prompt->pending()) return;
    PendingPin pending = *state_->prompt->pending();
    mutate([](State& s) { s.prompt.reset(); });
    spawn([this, pending = std::move(pending)]() { return confirmedPin(pending); }, this);
}

QCoro::Task<void> VPNConnectionModel::confirmedPin(PendingPin pending) {
    const auto alive = lifetime_.watch();
    const auto generation = resetGeneration_.current();
    co_await disconnect("system");
    if (!alive || !resetGeneration_.isCurrent(generation)) co_return;
    co_await places_.pin(std::move(pending), connectAfterPin());
}

std::function<void()> VPNConnectionModel::connectAfterPin() {
    return [this, alive = lifetime_.watch()] {
        if (alive) connect(false, "system");
    };
}

void VPNConnectionModel::reconnectTo(PendingPin pending, bool connectAfterPin) {
    if (state_->phase.is(Phase::Kind::Disconnecting)) return;
    if (pending.target && places_.isCurrentPin(*pending.target)) {
        if (connectAfterPin && state_->phase.is(Phase::Kind::Idle)) connect(false, "user");
        return;
    }
    if (state_->phase.is(Phase::Kind::Idle)) {
        auto then = connectAfterPin ? this->connectAfterPin() : std::function<void()>();
        spawn([places = &places_, pending = std::move(pending), then]() { return places->pin(pending, then); },
              &places_);
        return;
    }
    // The connection goes on until the user confirms.
    mutate([&](State& s) { s.prompt = VPNPrompt::reconnect(std::move(pending)); });
}

void VPNConnectionModel::chooseOtherServer() {
    mutate([](State& s) { s.prompt.reset(); });
    places_.openNodeSelection(places_.pinnedServerCountry());
}

}  // namespace qiv
