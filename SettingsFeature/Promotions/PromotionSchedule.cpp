#include "SettingsFeature/Promotions/PromotionSchedule.h"

#include "CoreKit/Async/RunInBackground.h"
#include "SettingsFeature/Promotions/PromotionAssetCheck.h"
#include "SettingsFeature/Promotions/PromotionCache.h"
#include "SettingsFeature/Promotions/PromotionPresentation.h"
#include "SettingsFeature/Promotions/PromotionProbes.h"
#include "SettingsFeature/Promotions/PromotionRules.h"
#include "SettingsFeature/Promotions/PromotionStamps.h"

#include <QtGui/QImage>

#include <optional>
#include <utility>

namespace qiv {

// The loop's own state, made empty when it starts and lost when it ends.
struct PromotionSchedule::Loop {
    Services services;
    LifetimeGuard::Watch alive;
    // The account id followed by a placement: what was tried for whom.
    std::set<std::string> attemptedKeys;
    std::optional<std::string> previousUid;
    std::optional<Date> inactiveSince;
};

PromotionSchedule::PromotionSchedule(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators)) {}

PromotionSchedule::~PromotionSchedule() {
    lifetime_.end();
    task_.cancel();
}

void PromotionSchedule::start(Services services) {
    if (started_ || !services.promotions || !services.promotionAsset) return;
    started_ = true;
    task_ = spawn([this, services = std::move(services)](CancelToken token) { return run(services, token); }, this);
}

bool PromotionSchedule::stillFor(const std::string& uid, const std::optional<PromotionAudienceProof>& audience) const {
    const auto profile = c_.presentation.hooks().accountNow().profile;
    if (!profile || profile->uid != uid) return false;
    return c_.presentation.audience(c_.scheduleClock.now()) == audience;
}

QCoro::Task<void> PromotionSchedule::run(Services services, CancelToken token) {
    Loop loop{.services = std::move(services), .alive = lifetime_.watch()};
    for (;;) {
        if (token.isCancelled() || !loop.alive) co_return;

        // An account change takes down what was shown for the last one.
        const PromotionHooks& hooks = c_.presentation.hooks();
        const auto profile = hooks.accountNow().profile;
        std::optional<std::string> uid = profile ? std::optional(profile->uid) : std::nullopt;
        if (uid != loop.previousUid) {
            c_.presentation.dismiss();
            if (hooks.setShortcuts) hooks.setShortcuts(std::nullopt);
        }
        loop.previousUid = uid;

        const bool active = c_.probes.isApplicationActive();
        const Date wall = c_.clock.now();
        const bool foreground = active && loop.inactiveSince && wall - *loop.inactiveSince >= foregroundAfter;
        if (active) {
            loop.inactiveSince.reset();
        } else if (!loop.inactiveSince) {
            loop.inactiveSince = wall;
        }
        const std::string trigger(foreground ? PromotionRules::foregroundTrigger : PromotionRules::launchTrigger);

        if (uid && hooks.accountNow().profile && c_.probes.isApplicationActive()) {
            co_await cycle(loop, *uid, trigger, token);
            if (!loop.alive) co_return;
        }
        const auto wait = c_.clock.now() < c_.startupDeadline ? Nanoseconds(startupPause) : Nanoseconds(pause);
        co_await c_.sleeper.sleepQuietly(wait, token);
    }
}

QCoro::Task<PromotionSchedule::Step> PromotionSchedule::cycle(Loop& loop, const std::string& uid,
                                                              const std::string& trigger, CancelToken token) {
    const auto audience = c_.presentation.audience(c_.scheduleClock.now());

    // The cached splash: once per account, and only inside the start-up window.
    if (loop.attemptedKeys.insert(uid + std::string(PromotionRules::splash)).second && audience &&
        c_.clock.now() < c_.startupDeadline && c_.presentation.canPresent()) {
        const Step step = co_await cachedSplash(loop, uid, *audience, token);
        if (!loop.alive || step == Step::Pause) co_return Step::Pause;
    }

    PromotionList list;
    try {
        list = co_await loop.services.promotions();
    } catch (const std::exception&) {
        co_return Step::Pause;
    }
    if (!loop.alive || !stillFor(uid, audience)) co_return Step::Pause;

    if (const PromotionHooks& hooks = c_.presentation.hooks(); hooks.setShortcuts) {
        hooks.setShortcuts(PromotionRules::browserShortcuts(list.shortcuts));
    }
    if (co_await refreshSplash(loop, list, uid, audience) == Step::Pause || !loop.alive) co_return Step::Pause;
    co_return co_await walk(loop, list, uid, audience, trigger, token);
}

QCoro::Task<PromotionSchedule::Step> PromotionSchedule::cachedSplash(Loop& loop, const std::string& uid,
                                                                     const PromotionAudienceProof& audience,
                                                                     CancelToken token) {
    const Date now = c_.scheduleClock.now();
    const PromotionCache cache{c_.cacheDirectory};
    // Read and decoded off the main thread: this runs while the first window is drawn.
    struct Found {
        CachedPromotion record;
        QImage image;
    };
    auto found = co_await runInBackground([cache, uid, audience, now]() -> std::optional<Found> {
        auto record = cache.read(uid, audience, now);
        if (!record) return std::nullopt;
        auto image = PromotionAssetCheck::decodeImage(record->bytes);
        if (!image) return std::nullopt;
        return Found{std::move(*record), std::move(*image)};
    });
    if (!loop.alive || !found) co_return Step::Go;
    if (!stillFor(uid, audience)) co_return Step::Go;
    if (!(c_.clock.now() < c_.startupDeadline) || !c_.presentation.canPresent()) co_return Step::Go;
    const Promotion& ad = found->record.ad;

    PromotionStamps stamps = PromotionStamps::load(c_.settings, uid);
    const std::string day = PromotionRules::dayKey(now);
    const auto caps = PromotionRules::tightened(PromotionRules::splashCaps, ad.frequency);
    const std::string placementKey = PromotionStamps::placementKey(std::string(PromotionRules::splash));
    for (const std::string& key : {ad.id, placementKey}) {
        if (!stamps.allows(key, caps.dailyMax, caps.minIntervalMinutes, day, now)) co_return Step::Go;
    }
    const bool seen = co_await c_.presentation.present(ad, std::move(found->image), uid, audience,
                                                       loop.services.promotionEvent, token);
    if (!loop.alive) co_return Step::Pause;
    if (!seen) co_return Step::Go;
    stamps.record(ad.id, day, now);
    stamps.record(placementKey, day, now);
    if (!stamps.store(c_.settings, uid)) co_return Step::Pause;
    // After a splash no pop-up follows at launch.
    loop.attemptedKeys.insert(uid + std::string(PromotionRules::popup));
    co_return Step::Go;
}

QCoro::Task<PromotionSchedule::Step> PromotionSchedule::refreshSplash(
    Loop& loop, const PromotionList& list, const std::string& uid,
    const std::optional<PromotionAudienceProof>& audience) {
    const PromotionCache cache{c_.cacheDirectory};
    std::vector<Promotion> splashes;
    for (const auto& ad : PromotionRules::bySort(list.ads)) {
        if (ad.placement == PromotionRules::splash) splashes.push_back(ad);
    }
    if (!audience || splashes.empty()) {
        co_await runInBackground([cache, uid] { cache.save(std::nullopt, uid); });
        co_return Step::Go;
    }
    const Promotion& first = splashes.front();
    PromotionAsset asset;
    try {
        asset = co_await loop.services.promotionAsset(first.image.asset);
    } catch (const std::exception&) {
        co_return Step::Pause;
    }
    if (!loop.alive) co_return Step::Pause;
    if (!stillFor(uid, audience)) co_return Step::Go;
    auto checked = PromotionAssetCheck::check(asset, first.image.asset);
    if (!checked) co_return Step::Go;
    CachedPromotion record{first, std::move(checked->bytes), c_.scheduleClock.now(), *audience};
    co_await runInBackground([cache, uid, record = std::move(record)] { cache.save(record, uid); });
    co_return Step::Go;
}

QCoro::Task<PromotionSchedule::Step> PromotionSchedule::walk(Loop& loop, const PromotionList& list,
                                                             const std::string& uid,
                                                             const std::optional<PromotionAudienceProof>& audience,
                                                             const std::string& trigger, CancelToken token) {
    if (!c_.presentation.canPresent()) co_return Step::Pause;
    const bool foreground = trigger == PromotionRules::foregroundTrigger;
    const std::vector<Promotion> ordered = PromotionRules::bySort(list.ads);
    for (const std::string_view placementWord : {PromotionRules::splash, PromotionRules::popup}) {
        const std::string placement(placementWord);
        const std::string attemptKey = uid + placement;
        if (foreground && placementWord != PromotionRules::popup) continue;
        if (!foreground && loop.attemptedKeys.contains(attemptKey)) continue;
        // A splash from the list only inside the start-up window (the cached one always came first).
        if (!foreground && placementWord == PromotionRules::splash && !(c_.clock.now() < c_.startupDeadline)) {
            loop.attemptedKeys.insert(attemptKey);
            continue;
        }
        const Date now = c_.scheduleClock.now();
        const std::string day = PromotionRules::dayKey(now);
        PromotionStamps stamps = PromotionStamps::load(c_.settings, uid);
        const PromotionRules::Caps caps = *PromotionRules::placementCaps(placement);
        const std::string placementKey = PromotionStamps::placementKey(placement);
        for (const Promotion& ad : ordered) {
            if (ad.placement != placement) continue;
            if (placementWord == PromotionRules::popup && ad.trigger != std::optional(trigger)) continue;
            if (ad.startsAt && now < *ad.startsAt) continue;
            if (ad.endsAt && !(now < *ad.endsAt)) continue;
            const auto own = PromotionRules::tightened(caps, ad.frequency);
            if (!stamps.allows(ad.id, own.dailyMax, own.minIntervalMinutes, day, now)) continue;
            if (!stamps.allows(placementKey, caps.dailyMax, caps.minIntervalMinutes, day, now)) continue;
            PromotionAsset asset;
            try {
                asset = co_await loop.services.promotionAsset(ad.image.asset);
            } catch (const std::exception&) {
                co_return Step::Pause;
            }
            if (!loop.alive) co_return Step::Pause;
            auto checked = PromotionAssetCheck::check(asset, ad.image.asset);
            if (!checked || !audience || !stillFor(uid, audience) || !c_.presentation.canPresent()) continue;
            loop.attemptedKeys.insert(attemptKey);
            const bool seen = co_await c_.presentation.present(ad, std::move(checked->image), uid, *audience,
                                                               loop.services.promotionEvent, token);
            if (!loop.alive) co_return Step::Pause;
            if (seen) {
                stamps.record(ad.id, day, now);
                stamps.record(placementKey, day, now);
                if (!stamps.store(c_.settings, uid)) co_return Step::Pause;
                if (placementWord == PromotionRules::splash) {
                    loop.attemptedKeys.insert(uid + std::string(PromotionRules::popup));
                }
            }
            break;
        }
    }
    co_return Step::Pause;
}

}  // namespace qiv
