#include "SettingsFeature/Promotions/PromotionPresentation.h"

#include "CoreKit/Async/Spawn.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/DisplayText.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"
#include "SettingsFeature/Promotions/PromotionRules.h"
#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/State/ShellState.h"

namespace qiv {

PromotionPresentation::PromotionPresentation(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      c_(collaborators),
      state_(new ShellModalStateChannel(std::nullopt, this)),
      audienceClock_(&collaborators.clock) {}

PromotionPresentation::~PromotionPresentation() {
    lifetime_.end();
}

void PromotionPresentation::registerSource(ViewMaker view) {
    QPointer<PromotionPresentation> self(this);
    c_.shell.modalHost().registerSource(ShellWindowModalSource{
        .id = QString::fromLatin1(sourceID),
        .state = state_,
        .view = std::move(view),
        .dismiss =
            [self] {
                if (self) self->dismiss();
            },
    });
}

void PromotionPresentation::followAccount() {
    if (followsAccount_) return;
    followsAccount_ = true;
    audienceMayHaveChanged();
}

void PromotionPresentation::accountChanged() {
    if (followsAccount_) audienceMayHaveChanged();
}

std::optional<std::string> PromotionPresentation::profileUid() const {
    const auto profile = c_.hooks.accountNow().profile;
    if (!profile) return std::nullopt;
    return profile->uid;
}

void PromotionPresentation::audienceMayHaveChanged() {
    auto audience = this->audience(now());
    if (lastAudience_ && *lastAudience_ == audience) return;
    lastAudience_ = std::move(audience);
    dismiss();
    if (c_.hooks.clearBrowsing) c_.hooks.clearBrowsing();
    if (c_.hooks.setShortcuts) c_.hooks.setShortcuts(std::nullopt);
}

void PromotionPresentation::noteExternalNavigation() {
    externalNavigationAt_ = c_.clock.uptime();
    dismiss();
}

bool PromotionPresentation::holdsForExternalNavigation() const {
    return externalNavigationAt_ && c_.clock.uptime() - *externalNavigationAt_ < externalNavigationHold;
}

std::optional<PromotionAudienceProof> PromotionPresentation::audience(Date) const {
    const PromotionAccount account = c_.hooks.accountNow();
    if (!account.signedIn) return std::nullopt;
    return PromotionAudienceProof::make(*account.signedIn, account.stale);
}

bool PromotionPresentation::isBusy() const {
    if (c_.hooks.vpnBusy && c_.hooks.vpnBusy()) return true;
    if (c_.probes.isUserTyping()) return true;
    if (c_.hooks.browserModal && c_.hooks.browserModal()) return true;
    const PromotionAccount account = c_.hooks.accountNow();
    if (account.working || account.upgradeRequired) return true;
    // A sheet or window of any feature, or a form half filled in: the user is in the middle of something.
    return c_.probes.showsModalLayer() || c_.probes.holdsUnsentText();
}

bool PromotionPresentation::userIsQuiet() const {
    // The user's next key after a layer goes is meant for what it uncovered
    // (a box answered, a page's cover gone): nothing comes up to take it.
    for (const std::optional<Nanoseconds> since : {c_.probes.sinceLastInput(), c_.probes.sinceLayerGone()}) {
        if (since && *since < quietAfterInput) return false;
    }
    return true;
}

bool PromotionPresentation::canPresent() const {
    const ShellWindowModalHost& host = c_.shell.modalHost();
    // Quiet only to come up: a click on the shown promotion must not end it.
    return c_.probes.isApplicationActive() && host.hasVisibleWindow() && !host.isPresenting() && !isBusy() &&
           userIsQuiet() && !holdsForExternalNavigation();
}

void PromotionPresentation::setActive(std::optional<Active> active) {
    active_ = std::move(active);
    // The host chooses at once: the layer is up (or gone) when this returns.
    state_->send(active_ ? std::optional(ShellModalClass::Promotion) : std::nullopt);
}

void PromotionPresentation::dismiss() {
    if (!active_ && !state_->value()) return;
    setActive(std::nullopt);
}

QCoro::Task<bool> PromotionPresentation::present(Promotion ad, QImage image, std::string uid,
                                                 PromotionAudienceProof audience, Event event, CancelToken token) {
    const auto alive = lifetime_.watch();
    if (active_) co_return false;
    if (profileUid() != std::optional(uid)) co_return false;
    if (this->audience(now()) != std::optional(audience)) co_return false;
    if (!canPresent()) co_return false;

    click_ = event;
    const Date deadline = c_.clock.now() + PromotionRules::displayTime(ad.durationSec);
    const std::string id = ad.id;
    const std::string placement = ad.placement;
    const std::optional<Date> endsAt = ad.endsAt;
    const bool splash = placement == PromotionRules::splash;
    setActive(Active{std::move(ad), std::move(image), uid, audience, deadline});
    const Nanoseconds shownAt = c_.clock.uptime();
    bool seen = false;
    for (;;) {
        if (!alive) co_return seen;
        if (!active_ || token.isCancelled()) break;
        if (profileUid() != std::optional(uid)) break;
        if (this->audience(now()) != std::optional(audience)) break;
        const ShellWindowModalHost& host = c_.shell.modalHost();
        if (host.activeID() != QString::fromLatin1(sourceID)) break;
        if (!host.hasVisibleWindow() || !c_.probes.isApplicationActive() || isBusy()) break;
        const Date wall = c_.clock.now();
        if (endsAt && !(wall < *endsAt)) break;
        if (splash && !(wall < deadline)) break;
        if (!seen && c_.clock.uptime() - shownAt >= seenAfter) {
            if (event) {
                co_await event(id, placement, false);
                if (!alive) co_return true;
            }
            seen = true;
        }
        co_await c_.sleeper.sleepQuietly(watchPause, token);
    }
    // The promotion watched here, not one that came after it.
    if (active_ && active_->ad.id == id && active_->uid == uid) setActive(std::nullopt);
    co_return seen;
}

std::optional<PromotionOverlayContent> PromotionPresentation::overlay() {
    if (!active_) return std::nullopt;
    const Active& record = *active_;
    const PromotionRules::Link link = PromotionRules::link(record.ad.link);
    QPointer<PromotionPresentation> self(this);
    return PromotionOverlayContent{
        .image = record.image,
        // The backend's words, on one line and bounded, wherever the overlay names them.
        .title = record.ad.title ? std::optional(boundedText(*record.ad.title, &displayText::singleLine, nameBound,
                                                             QStringLiteral("…")))
                                 : std::nullopt,
        .splash = record.ad.placement == PromotionRules::splash,
        .deadline = record.deadline,
        .hasLink = link.usable,
        .dismiss =
            [self] {
                if (self) self->dismiss();
            },
        .open =
            [self, ad = record.ad, record, link] {
                if (self) self->open(ad, record, link.url, link.page);
            },
    };
}

void PromotionPresentation::open(const Promotion& ad, const Active& record, std::optional<QUrl> url,
                                 std::optional<DesignFrame> page) {
    if (!active_ || active_->ad.id != ad.id) return;
    if (profileUid() != std::optional(record.uid)) return;
    if (audience(now()) != std::optional(record.audience)) return;
    dismiss();
    if (ad.link.type == "url" && url && url->scheme().toLower() == QStringLiteral("https")) {
        // The tab opens where the user sees it.
        c_.shell.select(SidebarDestination::Browser);
        if (c_.hooks.openInBrowser) c_.hooks.openInBrowser(*url);
    } else if (ad.link.type == "route" && page) {
        c_.shell.open(*page);
    }
    if (Event click = click_) {
        spawn([click, id = ad.id, placement = ad.placement]() -> QCoro::Task<void> {
            co_await click(id, placement, true);
        });
    }
}

}  // namespace qiv
