#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/Generation.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/Types.h"
#include "DomainKit/Account/UserProfile.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/VPN/ConnectStage.h"
#include "DomainKit/VPN/ExitIP.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/ProtectionScope.h"
#include "DomainKit/VPN/RecentNodeEntry.h"
#include "DomainKit/VPN/TunnelAuthorizationStatus.h"
#include "DomainKit/VPN/VPNNotificationContent.h"
#include "DomainKit/VPN/VPNStatus.h"
#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/State/ShellConnectionRouting.h"
#include "VPNFeature/Model/DecisionSlot.h"
#include "VPNFeature/Model/PendingPin.h"
#include "VPNFeature/Model/VPNPageVisibility.h"
#include "VPNFeature/Model/ServerListTarget.h"
#include "VPNFeature/Model/VPNPrompt.h"
#include "VPNFeature/Model/VPNServices.h"
#include "VPNFeature/Presentation/AuthorizationGuidePage.h"
#include "VPNFeature/Presentation/AuthorizationGuideStep.h"
#include "VPNFeature/Presentation/FrequentNodeRow.h"
#include "VPNFeature/Presentation/NetworkRow.h"
#include "VPNFeature/Presentation/NodePill.h"
#include "VPNFeature/Presentation/StatusTone.h"
#include "ShellFeature/State/MenuBarConnectionSummary.h"
#include "ShellFeature/State/MenuBarStatus.h"
#include "ShellFeature/State/ShellAccountSummary.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

class HomeConnectInteraction;

// The one model of the VPN feature, shared by the VPN page, the node pages,
// the menu bar and the shell. Main thread only; every task it starts is
// spawned on the main thread and checks that the model still lives after
// each await.
//
// All published state is in `State`; every write goes through one mutation
// path, which emits `changed` only on a real change and applies the two side
// effects of a change: a new prompt clears `promptPresentedOverTyping`, and a
// new phase stops a running speed test (once the speed test exists).
// `changed` is emitted once more without a change of state when a rate limit
// runs out, since the power button and the menu-bar switch read the clock.
// Every derived text is computed on each read from the state.
//
// Connect attempts carry a number (`attempt`), raised by every connect,
// disconnect and cancel; a result, stage, question or failure of another
// number is dropped, and a question is answered exactly once (no, when it is
// superseded). Account work runs under a reset generation, raised by the
// sign-out reset: what an older account's load or recheck brings back is
// dropped.
class VPNHomeModel final : public ShellConnectionRouting {
    Q_OBJECT

public:
    class Phase {
    public:
        // Declaration order is part of the API.
        enum class Kind { AwaitingUser, Retrying, Idle, Preparing, Connecting, Connected, Reasserting, Disconnecting };

        static Phase awaitingUser(ConnectUserStep step) { return Phase(Kind::AwaitingUser, step, 0); }
        static Phase retrying(int attempt) { return Phase(Kind::Retrying, ConnectUserStep::PermissionPrompt, attempt); }
        static Phase idle() { return Phase(Kind::Idle); }
        static Phase preparing() { return Phase(Kind::Preparing); }
        static Phase connecting() { return Phase(Kind::Connecting); }
        static Phase connected() { return Phase(Kind::Connected); }
        static Phase reasserting() { return Phase(Kind::Reasserting); }
        static Phase disconnecting() { return Phase(Kind::Disconnecting); }

        Kind kind() const noexcept { return kind_; }
        // AwaitingUser's step; PermissionPrompt for the other cases.
        ConnectUserStep userStep() const noexcept { return step_; }
        // Retrying's attempt number; 0 for the other cases.
        int retryAttempt() const noexcept { return retry_; }
        // Awaiting the user, retrying, preparing or connecting.
        bool isConnecting() const noexcept {
            return kind_ == Kind::AwaitingUser || kind_ == Kind::Retrying || kind_ == Kind::Preparing ||
                   kind_ == Kind::Connecting;
        }
        bool is(Kind kind) const noexcept { return kind_ == kind; }

        bool operator==(const Phase&) const = default;

    private:
        explicit Phase(Kind kind, ConnectUserStep step = ConnectUserStep::PermissionPrompt, int retry = 0)
            : kind_(kind), step_(step), retry_(retry) {}

        Kind kind_;
        ConnectUserStep step_;
        int retry_;
    };

    class LoadState {
    public:
        enum class Kind { Failed, Idle, Loading, Loaded };

        static LoadState failed(QString text) { return LoadState(Kind::Failed, std::move(text)); }
        static LoadState idle() { return LoadState(Kind::Idle, {}); }
        static LoadState loading() { return LoadState(Kind::Loading, {}); }
        static LoadState loaded() { return LoadState(Kind::Loaded, {}); }

        Kind kind() const noexcept { return kind_; }
        // Failed's text; empty otherwise.
        const QString& text() const noexcept { return text_; }

        bool operator==(const LoadState&) const = default;

    private:
        LoadState(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

        Kind kind_;
        QString text_;
    };

    struct State {
        Phase phase = Phase::idle();
        ProtectionScope scope = ProtectionScope::Rule;
        std::optional<Node> activeNode;
        std::optional<TunnelProfile::RoutingMode> activeRoutingMode;
        std::optional<Date> connectedSince;
        double frozenElapsed = 0;  // seconds shown while disconnecting
        std::optional<Date> connectStartedAt;
        std::optional<QString> errorMessage;
        std::optional<QString> toastMessage;
        std::optional<VPNPrompt> prompt;
        bool promptPresentedOverTyping = false;
        std::optional<UserProfile> profile;
        bool profileLoadFailed = false;
        std::optional<NodeCatalog> catalog;
        LoadState catalogState = LoadState::idle();
        std::optional<NodeAreas> areas;
        LoadState areasState = LoadState::idle();
        std::optional<ExitIP> exitIP;
        bool isFetchingExitIP = false;
        TunnelAuthorizationStatus authorization;
        std::vector<RecentNodeEntry> recentNodes;
        std::optional<QString> pinningId;
        std::optional<ServerListTarget> serverList;
        std::optional<Date> rateLimitedUntil;
        int failureCount = 0;
        bool presentsPromptsInWindowLayer = false;

        bool operator==(const State&) const = default;
    };

    static constexpr double typingRecheckInterval = 1.5;
    static constexpr double maxTypingDeferral = 30.0;
    static constexpr double toggleDebounce = 0.5;

    // Reads the last scope and the recent places from the local store;
    // nothing is loaded and no task starts.
    explicit VPNHomeModel(VPNServices services, QObject* parent = nullptr);
    ~VPNHomeModel() override;

    const State& state() const { return state_; }
    const VPNServices& services() const { return services_; }

    // ---- life cycle
    // Starts observing once, then loads the profile and the catalogue.
    QCoro::Task<void> start();
    QCoro::Task<void> refresh();
    // One load each; they never throw.
    QCoro::Task<void> reloadProfile();
    QCoro::Task<void> reloadCatalog();
    // The status and authorization loops.
    void startObserving();
    // Ends the loops and the exit-IP request; the next start() observes again.
    void stop();
    // Forgets the account: its places, profile, catalogue, texts, prompts, pin
    // in flight and rate limit; work started for it writes nothing afterwards.
    // The tunnel and the phase are left to the status stream.
    void resetForSignOut(bool clearSpeedtestHistory);

    // ---- derived
    bool isInstalledInApplications() const;
    bool isRateLimited() const;
    std::optional<PinnedScope> pinnedScope() const;
    QString countryName(const std::string& code) const;
    std::optional<QString> provinceName(const std::optional<std::string>& code) const;
    // The country's name, " · " and the province (mainland) or city, unless
    // the name already holds it.
    QString placeLabel(const Node& node) const;

    // ---- connect, disconnect and status
    // The power button: a second press within toggleDebounce is ignored.
    void toggleConnection();
    // One attempt, when the gate permits, the page is idle and no rate limit holds.
    void connect(bool forceAuto, std::string trigger);
    // Never throws; ends in idle.
    QCoro::Task<void> disconnect(std::string trigger);
    void handle(const VPNStatus& status);
    // The error line of a failed attempt; none for a silent one.
    static std::optional<QString> copy(const DomainError& error);
    // Shows a server's text as a text of this computer.
    static QString shownMessage(const std::string& userMessage);
    // ShellConnectionRouting: the toggle and the switch to automatic selection.
    bool perform(ShellCommand command) override;
    // A stage of attempt `attempt`, from its interaction.
    void handle(const ConnectStage& stage, int attempt);
    void refreshExitIP();
    void consumeToast();

    // ---- pinning and place selection
    void selectAuto();
    void selectCountry(const CountrySummary& country);
    void selectProvince(const ProvinceSummary& province);
    void selectFastestProvince();
    void selectRecent(const RecentNodeEntry& entry);
    void selectServer(const Node& node);
    void selectServerListAuto();
    // Yes to the reconnect prompt: disconnect, pin, connect again.
    void confirmReconnect();
    bool isCurrentPin(const PinTarget& target) const;
    bool isPinnedRegion(const std::string& countryCode) const;
    std::optional<std::string> pinnedServerId() const;

    // ---- server lists, areas
    void openNodeSelection(const std::optional<std::string>& preferServersOf);
    void openServerList(const CountrySummary& country);
    void openServerList(const ProvinceSummary& province);
    void closeServerList();
    bool isServerListAutoPinned(const ServerListTarget& target) const;
    std::optional<std::string> pinnedServerCountry() const;
    // Never throws; a failure keeps areas already shown.
    QCoro::Task<void> loadAreas();
    // The prompt's answer: another server of the pinned server's country.
    void chooseOtherServer();

    // ---- home-screen presentation: computed on each read, no side effects
    QString pillText() const;
    StatusTone pillTone() const;
    QString buttonTitle() const;
    QString buttonAccessibilityLabel() const;
    bool canPressButton() const;
    QString detailText() const;
    bool detailIsError() const;
    QString timerText(Date now) const;
    // At the page's clock, `displayNow`.
    QString timerText() const { return timerText(displayNow()); }
    bool timerIsMuted() const;
    NodePill nodePill() const;
    std::vector<NetworkRow> networkRows() const;
    std::optional<QString> networkHint() const;
    bool canRefreshNetwork() const;
    bool isAuthorizationInProgress() const;
    AuthorizationGuidePage authorizationGuidePage() const;
    QString authorizationGuideTitle() const;
    QString authorizationGuideMessage() const;
    QString authorizationGuideHint() const;
    std::vector<AuthorizationGuideStep> authorizationGuideSteps() const;
    static QString authorizationWhyText();
    // The node pill was clicked: a place under maintenance opens its country's servers.
    void openNodeSelectionFromPill();

    // ---- recent places, menu bar and shell summaries
    std::vector<FrequentNodeRow> frequentNodes() const;
    MenuBarStatus menuBarStatus() const;
    MenuBarConnectionSummary menuBarSummary(Date now) const;
    MenuBarConnectionSummary menuBarSummary() const { return menuBarSummary(displayNow()); }
    std::optional<ShellAccountSummary> shellAccountSummary(Date now) const;
    std::optional<ShellAccountSummary> shellAccountSummary() const { return shellAccountSummary(displayNow()); }
    static QString displayName(const UserProfile& profile);
    static constexpr const char* connectShortcutHint = "\u21E7 \u2318 V";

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
    // Whether the VPN page is on screen; its `onBecameVisible` presents a
    // held-back prompt.
    VPNPageVisibility& pageVisibility() { return pageVisibility_; }
    const VPNPageVisibility& pageVisibility() const { return pageVisibility_; }
    // Makes `isVPNPageInView` answer from the page visibility (the
    // composition calls it when it wires the model to the main window).
    void answerPageInViewFromVisibility();
    void post(VPNNotificationContent content);
    bool canOpenIncognito() const { return static_cast<bool>(openIncognito); }
    void openIncognitoWindow();
    // Holds `prompt` until it may be shown (the application active, the page
    // idle, and, with `avoidsTyping`, the user done typing).
    void deferPrompt(VPNPrompt prompt, bool avoidsTyping);

    // Registers the prompt layer with the shell's modal host as the source
    // "vpn": it asks for the `Connection` class while a prompt is shown (none
    // for the authorization guide while that is shown in its own in-window
    // place), its view is `overlay`'s, and dismissing it is the user's
    // dismissal. From then on prompts are shown in the window layer.
    void attachWindowModalLayer(ShellWindowModalHost& host, std::function<QWidget*()> overlay);

    // ---- what the views and tests may read of the plain fields
    int attempt() const { return attempt_; }
    bool hasPendingDecision() const { return pendingDecision_ != nullptr; }
    bool hasConnectTask() const { return connectTask_.has_value(); }
    const std::optional<VPNPrompt>& deferredPrompt() const { return deferredPrompt_; }
    bool isPageShown() const { return pageVisibility_.isShown(); }

    // ---- hooks the composition sets; each default keeps the model usable alone
    std::function<void(DesignFrame)> navigate = [](DesignFrame) {};
    std::function<void()> requestAttention = [] {};
    std::function<void()> openIncognito;
    std::function<bool()> isAppActive = [] { return true; };
    std::function<bool()> permitsConnection = [] { return true; };
    std::function<bool()> isVPNPageInView = [] { return true; };
    std::function<bool()> isUserTyping = [] { return false; };
    bool presentsAuthorizationGuideInWindow = false;
    std::function<void()> requestWindowAttention = [] {};
    // The wait between typing rechecks; a cancelled wait throws CancelledError.
    std::function<QCoro::Task<void>(double seconds, CancelToken token)> typingRecheckSleep;
    // Monotonic seconds of the typing deferral and of the toggle debounce.
    std::function<double()> typingDeferralClock;
    std::function<Date()> displayNow;
    std::function<double()> uptime;

Q_SIGNALS:
    void changed();

private:
    friend class HomeConnectInteraction;

    template <class Change>
    void mutate(Change change);

    QCoro::Task<void> runAttempt(std::shared_ptr<HomeConnectInteraction> interaction, std::string trigger,
                                 bool forceAuto, int attempt, CancelToken token);
    void didConnect(const TunnelProfile& profile, int attempt);
    void didFail(const DomainError& error, int attempt);
    void receiveQuestion(VPNPrompt prompt, std::shared_ptr<DecisionSlot> slot, int attempt);
    void setIdle();
    void freezeConnectionTimer();
    void dismissDecisionPrompts();
    void scheduleTypingRecheck();
    void recordRecent(const TunnelProfile& profile);
    void requestPin(PendingPin pending, bool connectAfterPin);
    QCoro::Task<void> performPin(PendingPin pending, bool connectAfterward);
    QCoro::Task<void> confirmedPin(PendingPin pending);
    bool hasServers(const std::string& countryCode, const std::optional<std::string>& provinceCode) const;
    QString provinceTitle(const ProvinceSummary& province) const;
    void armRateLimitDeadline();
    QCoro::Task<void> rateLimitDeadline(Date until, CancelToken token);
    void spawnDisconnect(std::string trigger);
    void requestAttentionFor(const VPNPrompt& prompt);
    std::optional<ShellModalClass> modalWish() const;
    void recoverActiveTunnel();
    void fillRecoveredNode();

    // The bodies of the tasks the model spawns; each checks after every await
    // that the model lives (and, for account work, that no reset came between).
    QCoro::Task<void> observeStatus(AsyncStream<VPNStatus> stream, CancelToken token);
    QCoro::Task<void> observeAuthorization(AsyncStream<TunnelAuthorizationStatus> stream, CancelToken token);
    QCoro::Task<void> fetchExitIP(int fetch, CancelToken token);
    QCoro::Task<void> typingRecheck(Generation::Value generation, CancelToken token);
    QCoro::Task<void> recoverActiveTunnelTask(CancelToken token);
    QCoro::Task<void> handleSystemDisconnect(std::optional<Date> connectedSince);

    VPNServices services_;
    State state_;
    TimerSleeper defaultSleeper_;
    SystemClock systemClock_;

    std::optional<TaskHandle> statusTask_;
    std::optional<TaskHandle> authorizationTask_;
    std::optional<TaskHandle> connectTask_;
    std::optional<TaskHandle> exitIPTask_;
    std::optional<TaskHandle> typingRecheckTask_;
    std::optional<TaskHandle> rateLimitTask_;
    // Number of the latest exit-IP fetch; only it clears the fetching flag.
    int exitIPFetch_ = 0;
    std::shared_ptr<DecisionSlot> pendingDecision_;
    bool userInitiatedDisconnect_ = false;
    bool started_ = false;
    std::optional<VPNPrompt> deferredPrompt_;
    bool deferredAvoidsTyping_ = false;
    std::optional<double> typingDeferralStartedAt_;
    std::optional<std::string> recoveredNodeId_;
    bool guideAccepted_ = false;
    bool systemPermissionSeen_ = false;
    int attempt_ = 0;
    std::optional<double> lastToggleAt_;
    // The prompt layer's wish, once attached to the shell's modal host.
    ShellModalStateChannel* modalChannel_ = nullptr;
    // Raised by the sign-out reset; account work checks it after every await.
    Generation resetGeneration_;
    VPNPageVisibility pageVisibility_;
    // Last member: ends first, so no coroutine touches a member being destroyed.
    LifetimeGuard lifetime_;
};

}  // namespace qiv
