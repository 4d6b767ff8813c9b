#include "SettingsFeature/Promotions/PromotionPresentation.h"

#include "AccountFeature/AccountSession.h"
#include "BrowserFeature/Preferences/BrowserConfiguration.h"
#include "BrowserFeature/Search/BrowserTranslationModel.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "CoreKit/Async/Spawn.h"
#include "SettingsFeature/Views/Promotions/PromotionOverlayView.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"
#include "SettingsFeature/Promotions/PromotionRules.h"
#include "ShellFeature/Modal/ShellModalStateChannel.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "ShellFeature/State/ShellState.h"
#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

PromotionPresentation::PromotionPresentation(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      c_(collaborators),
      state_(new ShellModalStateChannel(std::nullopt, this)),
      now_([clock = &collaborators.clock] { return clock->now(); }) {}

PromotionPresentation::~PromotionPresentation() {
    lifetime_.end();
}

void PromotionPresentation::registerSource() {
    QPointer<PromotionPresentation> self(this);
    c_.shell.modalHost().registerSource(ShellWindowModalSource{
        .id = QString::fromLatin1(sourceID),
        .state = state_,
        .view = [self]() -> QWidget* { return self ? self->view() : new QWidget; },
        .dismiss =
            [self] {
                if (self) self->dismiss();
            },
    });
}

void PromotionPresentation::followAccount() {
    if (followsAccount_) return;
    followsAccount_ = true;
    connect(&c_.account, &AccountSession::changed, this, &PromotionPresentation::audienceMayHaveChanged);
    audienceMayHaveChanged();
}

void PromotionPresentation::audienceMayHaveChanged() {
    auto audience = this->audience(now());
    if (lastAudience_ && *lastAudience_ == audience) return;
    lastAudience_ = std::move(audience);
    dismiss();
    BrowserSession& normal = c_.browser;
    BrowserSession* incognito = c_.incognito ? c_.incognito() : nullptr;
    for (BrowserSession* session : {&normal, incognito}) {
        if (!session) continue;
        if (BrowserTranslationModel* translation = session->state().translation) translation->clear();
    }
    for (BrowserSession* session : {&normal, incognito}) {
        if (session) session->clearSearch();
    }
    normal.updateDefaultShortcuts(BrowserConfiguration::builtInShortcuts());
}

void PromotionPresentation::noteExternalNavigation() {
    externalNavigationAt_ = c_.clock.uptime();
    dismiss();
}

bool PromotionPresentation::holdsForExternalNavigation() const {
    return externalNavigationAt_ && c_.clock.uptime() - *externalNavigationAt_ < externalNavigationHold;
}

std::optional<PromotionAudienceProof> PromotionPresentation::audience(Date) const {
    const auto* signedIn = std::get_if<AccountSession::SignedIn>(&c_.account.state().phase);
    if (!signedIn) return std::nullopt;
    return PromotionAudienceProof::make(signedIn->profile, signedIn->isStale);
}

bool PromotionPresentation::isBusy() const {
    if (c_.vpn) {
        using Kind = VPNHomeModel::Phase::Kind;
        const Kind kind = c_.vpn->state().phase.kind();
        if (kind != Kind::Idle && kind != Kind::Connected) return true;
    }
    if (c_.probes.isUserTyping()) return true;
    if (c_.browser.state().modal) return true;
    const AccountSession::State& account = c_.account.state();
    return account.isWorking || account.upgradeRequired;
}

bool PromotionPresentation::canPresent() const {
    const ShellWindowModalHost& host = c_.shell.modalHost();
    return c_.probes.isApplicationActive() && host.hasVisibleWindow() && !host.isPresenting() && !isBusy() &&
           !holdsForExternalNavigation();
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

QCoro::Task<bool> PromotionPresentation::present(PromotionAdDTO ad, QImage image, std::string uid,
                                                 PromotionAudienceProof audience, Event event, CancelToken token) {
    const auto alive = lifetime_.watch();
    if (active_) co_return false;
    const auto profile = c_.account.profile();
    if (!profile || profile->uid != uid) co_return false;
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
        const auto current = c_.account.profile();
        if (!current || current->uid != uid) break;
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

QWidget* PromotionPresentation::view() {
    if (!active_) return new QWidget;
    const Active& record = *active_;
    const PromotionRules::Link link = PromotionRules::link(record.ad.link);
    QPointer<PromotionPresentation> self(this);
    PromotionOverlayView::Content content{
        .image = record.image,
        .title = record.ad.title ? std::optional(QString::fromStdString(*record.ad.title)) : std::nullopt,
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
    return new PromotionOverlayView(std::move(content), c_.clock, c_.sleeper);
}

void PromotionPresentation::open(const PromotionAdDTO& ad, const Active& record, std::optional<QUrl> url,
                                 std::optional<DesignFrame> page) {
    if (!active_ || active_->ad.id != ad.id) return;
    const auto profile = c_.account.profile();
    if (!profile || profile->uid != record.uid) return;
    if (audience(now()) != std::optional(record.audience)) return;
    dismiss();
    if (ad.link.type == "url" && url && url->scheme().toLower() == QStringLiteral("https")) {
        // The tab opens where the user sees it.
        c_.shell.select(SidebarDestination::Browser);
        c_.browser.submit(url->toString(QUrl::FullyEncoded), BrowserOpenDisposition::NewTab);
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
