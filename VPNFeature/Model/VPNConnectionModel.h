#pragma once

#include "CoreKit/AnnouncedState.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/ConnectStage.h"
#include "DomainKit/VPN/VPNNotificationContent.h"
#include "DomainKit/VPN/VPNStatus.h"
#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "VPNFeature/Model/DecisionSlot.h"
#include "VPNFeature/Model/VPNModelHooks.h"
#include "VPNFeature/Model/VPNPageVisibility.h"
#include "VPNFeature/Model/VPNReconnecting.h"
#include "VPNFeature/Model/VPNServices.h"
#include "VPNFeature/State/VPNConnectionState.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qiv {

class HomeConnectInteraction;
class VPNNodeChoiceModel;

// The VPN connection: connect and disconnect, the attempts and their stages,
// the prompts (with the authorization guide), the rate limit, the tunnel's
// status and authorization, and what follows a disconnect the user did not
// ask for. "Connected" is decided in one place, from the tunnel's status
// stream; a connect's result only ends its attempt (what the connection is,
// the recent place, the notification, the exit IP).
//
// It reads and drives the node choice (the place of a connection, the recent
// places, the exit IP) and carries out the node choice's new places as its
// reconnecting port. Main thread; every task it starts checks after each
// await that the model lives. Connect attempts carry a number (`attempt`),
// raised by every connect, disconnect and cancel; a result, stage, question
// or failure of another number is dropped, and a question is answered
// exactly once (no, when it is superseded).
class VPNConnectionModel final : public QObject, public VPNReconnecting {
    Q_OBJECT

public:
    using State = VPNConnectionState;
    using Phase = VPNConnectionPhase;

    static constexpr Nanoseconds typingRecheckInterval = std::chrono::milliseconds(1500);
    static constexpr Nanoseconds maxTypingDeferral = std::chrono::seconds(30);
    static constexpr Nanoseconds toggleDebounce = std::chrono::milliseconds(500);

    // Reads the last scope from the local store; no task starts. `places`
    // must outlive the model; the model becomes its reconnecting port.
    VPNConnectionModel(VPNServices services, VPNNodeChoiceModel& places, VPNModelHooks hooks = {},
                       QObject* parent = nullptr);
    ~VPNConnectionModel() override;

    const State& state() const { return state_.get(); }
    const VPNServices& services() const { return services_; }
    VPNNodeChoiceModel& places() const { return places_; }

    // ---- life cycle
    // The status and authorization loops, once until stop().
    void startObserving();
    bool isObserving() const { return statusTask_.has_value(); }
    // Ends the loops and the exit-IP request; the next start observes again.
    void stop();
    // Forgets the account's texts, prompts, scope and rate limit; the tunnel
    // and the phase are left to the status stream.
    void resetForSignOut(bool clearSpeedtestHistory);

    // ---- derived
    bool isRunningFromInstallLayout() const;
    // Whether a tray shows the application's item (the guide's third step
    // follows it); set by the application's scenes, announced by `changed`.
    bool trayShown() const { return trayShown_; }
    void setTrayShown(bool shown);
    bool isRateLimited() const { return state().isRateLimited(services_.clock->now()); }
    bool isAuthorizationInProgress() const { return state().isAuthorizationInProgress(); }
    // The page's time, from the model's clock.
    Date displayNow() const { return clock_.now(); }

    // ---- connect, disconnect and status
    // The power button: a second press within toggleDebounce is ignored.
    void toggleConnection();
    // One attempt, when the gate permits, the page is idle and no rate limit holds.
    void connect(bool forceAuto, std::string trigger);
    // Never throws; ends in idle.
    QCoro::Task<void> disconnect(std::string trigger);
    void handle(const VPNStatus& status);
    // A stage of attempt `attempt`, from its interaction.
    void handle(const ConnectStage& stage, int attempt);
    void refreshExitIP();
    void consumeToast();

    // VPNReconnecting: at once while idle (connecting after it when asked),
    // after the user's yes while a connection runs, never while it goes down.
    void reconnectTo(PendingPin pending, bool connectAfterPin) override;
    // Yes to the reconnect prompt: disconnect, pin, connect again.
    void confirmReconnect();
    // The prompt's answer: another server of the pinned server's country.
    void chooseOtherServer();

    // ---- prompts and cancellation
    void answerPrompt(bool yes);
    void dismissPrompt();
    void dismissPromptByUser();
    void connectAutomaticallyOnce();
    void reconnectAfterInvalidConnection();
    void showIPProtection();
    void cancelPendingConnectionForAccountOperation();
    void cancelAuthorization();
    // True when a connect in progress is being cancelled.
    bool cancelConnectingForTermination();
    void presentDeferredPrompt();
    void appDidBecomeActive();
    // Sets the page visibility's `shown`; on true presents a held-back prompt.
    void pageVisibilityChanged(bool shown);
    VPNPageVisibility& pageVisibility() { return pageVisibility_; }
    const VPNPageVisibility& pageVisibility() const { return pageVisibility_; }
    // Makes `isVPNPageInView` answer from the page visibility.
    void answerPageInViewFromVisibility();
    void post(VPNNotificationContent content);
    bool canOpenIncognito() const { return static_cast<bool>(openIncognito_); }
    void openIncognitoWindow();
    // Holds `prompt` until it may be shown (the application active, the page
    // idle, and, with `avoidsTyping`, the user done typing).
    void deferPrompt(VPNPrompt prompt, bool avoidsTyping);
    // Registers the prompt layer with the shell's modal host as the source
    // "vpn" (see the overlay); from then on prompts show in the window layer.
    void attachWindowModalLayer(ShellWindowModalHost& host, std::function<QWidget*()> overlay);

    // ---- what the views and tests may read of the plain fields
    int attempt() const { return attempt_; }
    bool hasPendingDecision() const { return pendingDecision_ != nullptr; }
    bool hasConnectTask() const { return connectTask_.has_value(); }
    const std::optional<VPNPrompt>& deferredPrompt() const { return deferredPrompt_; }
    bool isPageShown() const { return pageVisibility_.isShown(); }
    // The node of a tunnel already running at launch, until the catalogue names it.
    const std::optional<std::string>& recoveredNodeId() const { return recoveredNodeId_; }

    // ---- what the hooks answer
    bool permitsConnection() const { return hooks_.permitsConnection(); }
    bool isVPNPageInView() const { return hooks_.isVPNPageInView(); }

    // ---- set by collaborators made after the model
    // The browser's incognito window; none (the default) leaves private
    // browsing unavailable. Set by the browser when it is attached, which
    // announces no change.
    void setIncognitoOpener(std::function<void()> open) { openIncognito_ = std::move(open); }
    // Whether the guide has a window of its own (then it asks for no modal
    // layer); set by the presenter of that window when it is made.
    void setPresentsAuthorizationGuideInWindow(bool inWindow) { guideInWindow_ = inWindow; }
    bool presentsAuthorizationGuideInWindow() const { return guideInWindow_; }

Q_SIGNALS:
    void changed();
    // The phase became a different one (before `changed`).
    void phaseChanged();

private:
    friend class HomeConnectInteraction;

    static State initialState(VPNLocalStoring& store);
    // Every write: applies `change` and clears `promptPresentedOverTyping`
    // when the prompt changes; `announce` runs only on a real change.
    template <class Change>
    void mutate(Change change);
    void announce(const State& previous);

    QCoro::Task<void> runAttempt(std::shared_ptr<HomeConnectInteraction> interaction, std::string trigger,
                                 bool forceAuto, int attempt, CancelToken token);
    void didConnect(const TunnelProfile& profile, int attempt);
    void didFail(const DomainError& error, int attempt);
    void enteredConnected();
    void receiveQuestion(VPNPrompt prompt, std::shared_ptr<DecisionSlot> slot, int attempt);
    void setIdle();
    void freezeConnectionTimer();
    void dismissDecisionPrompts();
    void scheduleTypingRecheck();
    QCoro::Task<void> confirmedPin(PendingPin pending);
    std::function<void()> connectAfterPin();
    void armRateLimitDeadline();
    QCoro::Task<void> rateLimitDeadline(Date until, CancelToken token);
    void spawnDisconnect(std::string trigger);
    void requestAttentionFor(const VPNPrompt& prompt);
    std::optional<ShellModalClass> modalWish() const;
    void recoverActiveTunnel();
    void fillRecoveredNode();

    QCoro::Task<void> observeStatus(AsyncStream<VPNStatus> stream, CancelToken token);
    QCoro::Task<void> observeAuthorization(AsyncStream<TunnelAuthorizationStatus> stream, CancelToken token);
    QCoro::Task<void> typingRecheck(Generation::Value generation, CancelToken token);
    QCoro::Task<void> recoverActiveTunnelTask(CancelToken token);
    QCoro::Task<void> handleSystemDisconnect(std::optional<Date> connectedSince);

    VPNServices services_;
    VPNNodeChoiceModel& places_;
    AnnouncedState<State> state_;
    // Used when the hooks give no clock or sleeper.
    SystemClock systemClock_;
    TimerSleeper timerSleeper_;
    const Clock& clock_;
    Sleeper& sleeper_;
    // The hooks, each filled with its default when none was given.
    VPNModelHooks hooks_;
    std::function<void()> openIncognito_;
    bool guideInWindow_ = false;
    bool trayShown_ = true;

    std::optional<TaskHandle> statusTask_;
    std::optional<TaskHandle> authorizationTask_;
    std::optional<TaskHandle> connectTask_;
    std::optional<TaskHandle> typingRecheckTask_;
    std::optional<TaskHandle> rateLimitTask_;
    std::shared_ptr<DecisionSlot> pendingDecision_;
    bool userInitiatedDisconnect_ = false;
    // The current attempt ended with a connection that the status has not
    // reported up yet: its follow-ups wait for that.
    bool awaitingConnectedStatus_ = false;
    std::optional<VPNPrompt> deferredPrompt_;
    bool deferredAvoidsTyping_ = false;
    std::optional<Nanoseconds> typingDeferralStartedAt_;
    std::optional<std::string> recoveredNodeId_;
    bool guideAccepted_ = false;
    bool systemPermissionSeen_ = false;
    int attempt_ = 0;
    std::optional<Nanoseconds> lastToggleAt_;
    // The prompt layer's wish, once attached to the shell's modal host.
    ShellModalStateChannel* modalChannel_ = nullptr;
    // Raised by the sign-out reset; account work checks it after every await.
    Generation resetGeneration_;
    VPNPageVisibility pageVisibility_;
    // Last member: ends first, so no coroutine touches a member being destroyed.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
