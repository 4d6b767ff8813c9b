#pragma once

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "DomainKit/Promotions/Promotion.h"
#include "DomainKit/Promotions/PromotionAudienceProof.h"
#include "SettingsFeature/Promotions/PromotionHooks.h"
#include "SettingsFeature/Promotions/PromotionOverlayContent.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImage>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace qiv {

class PromotionProbes;
class ShellModalStateChannel;
class ShellState;

// Shows one promotion at a time over the main window, as the modal host's
// lowest layer ("operations.promotion"), watches it every 0.2 s while it is
// up, and ends it when the user closes or follows it, a higher layer takes
// the window, the account or its audience changes, the application goes
// busy, inactive or hidden, its end time or (splash) deadline passes, the
// presenting task is cancelled, or the application handed an address to the
// system. It reports one impression after a full second on screen and a click
// when its link is followed: an https address opens in a new browser tab, a
// route opens its page. An account change also clears search and translation
// in both browser windows and puts the built-in shortcuts back. Main thread;
// the collaborators must outlive it.
class PromotionPresentation : public QObject {
    Q_OBJECT

public:
    // Reports an impression (`clicked` false) or a click of one promotion.
    using Event = std::function<QCoro::Task<void>(std::string id, std::string placement, bool clicked)>;
    // Makes the layer's widget: the overlay of the shown promotion, or an empty widget.
    using ViewMaker = std::function<QWidget*()>;

    static constexpr const char* sourceID = "operations.promotion";
    static constexpr std::chrono::milliseconds watchPause{200};
    static constexpr std::chrono::seconds seenAfter{1};
    // How long promotions stay back after an address went to the system.
    static constexpr std::chrono::seconds externalNavigationHold{30};
    // How long after the user's last key or click, or after a layer of ours
    // left the screen, none comes up.
    static constexpr std::chrono::seconds quietAfterInput{3};

    struct Active {
        Promotion ad;
        QImage image;
        std::string uid;
        PromotionAudienceProof audience;
        Date deadline{};
    };

    struct Collaborators {
        ShellState& shell;
        // The account, the VPN and the browser.
        PromotionHooks hooks;
        // The wall clock (deadlines, the countdown) and the monotonic one (the second seen).
        const Clock& clock;
        Sleeper& sleeper;
        const PromotionProbes& probes;
    };

    explicit PromotionPresentation(Collaborators collaborators, QObject* parent = nullptr);
    ~PromotionPresentation() override;

    // Registers the promotion's layer with the shell's modal host; once.
    void registerSource(ViewMaker view);
    // Follows the account's audience from now on; the value now counts as a change.
    void followAccount();
    // The account may have changed (its session announced something).
    void accountChanged();
    const PromotionHooks& hooks() const { return c_.hooks; }
    // The application handed an address to the system: a shown promotion goes,
    // and none shows for the next 30 s.
    void noteExternalNavigation();

    // The clock of audiences (the account services'); the collaborators' clock until set.
    void setAudienceClock(const Clock& clock) { audienceClock_ = &clock; }
    Date now() const { return audienceClock_->now(); }

    // The signed-in account's audience, or none.
    std::optional<PromotionAudienceProof> audience(Date now) const;
    // The moment is right: in front, the window shown, no modal of the host,
    // not busy, and the user quiet for a while, no layer gone meanwhile.
    bool canPresent() const;
    // Something else holds the user: the VPN busy, typing, the browser's or
    // any feature's modal layer, the account at work, or typed text not yet
    // sent. Ends a shown promotion too.
    bool isBusy() const;

    // Shows `ad` and returns once it is gone: whether it was seen (a second
    // on screen). False at once when one is shown already, the account or
    // audience is not the one given, or the moment is wrong.
    QCoro::Task<bool> present(Promotion ad, QImage image, std::string uid, PromotionAudienceProof audience, Event event,
                              CancelToken token = {});

    // What the layer's overlay draws of the shown promotion; none without one.
    std::optional<PromotionOverlayContent> overlay();
    // The clock and sleeper of the overlay's countdown.
    const Clock& clock() const { return c_.clock; }
    Sleeper& sleeper() const { return c_.sleeper; }
    void dismiss();

    const std::optional<Active>& active() const { return active_; }
    ShellModalStateChannel& state() const { return *state_; }

private:
    void setActive(std::optional<Active> active);
    void open(const Promotion& ad, const Active& record, std::optional<QUrl> url, std::optional<DesignFrame> page);
    std::optional<std::string> profileUid() const;
    void audienceMayHaveChanged();
    bool holdsForExternalNavigation() const;
    bool userIsQuiet() const;

    Collaborators c_;
    ShellModalStateChannel* state_;
    std::optional<Active> active_;
    const Clock* audienceClock_;
    Event click_;
    std::optional<Nanoseconds> externalNavigationAt_;
    bool followsAccount_ = false;
    std::optional<std::optional<PromotionAudienceProof>> lastAudience_;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
