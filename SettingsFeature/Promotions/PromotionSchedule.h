#pragma once

#include "CoreKit/Async/Clock.h"
#include "CoreKit/Async/LifetimeGuard.h"
#include "CoreKit/Async/Spawn.h"
#include "CoreKit/KeyValueStore.h"
#include "DomainKit/Promotions/PromotionAudienceProof.h"
#include "DomainKit/Promotions/Promotion.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace qiv {

class PromotionPresentation;
class PromotionProbes;

// The promotions' one background loop, for the container's life. A cycle
// does something only while an account is signed in and the application is
// in front: once per account, inside the start-up window, it may show the
// cached splash; then it fetches the list, hands its shortcuts to the
// browser, refreshes the account's cached splash and may show one pop-up at
// the cycle's trigger ("foreground" for the first active cycle after 30 s or
// more away, else "launch"), each within the promotion's and the placement's
// daily maximum and interval, counted per account in the settings. Between
// cycles it pauses 0.1 s inside the start-up window and 30 s after. Every
// failure ends the cycle quietly. Main thread; the collaborators must
// outlive it, and its task ends when it goes.
class PromotionSchedule : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds startupPause{100};
    static constexpr std::chrono::seconds pause{30};
    static constexpr std::chrono::seconds foregroundAfter{30};

    struct Collaborators {
        // Its hooks are the schedule's too.
        PromotionPresentation& presentation;
        // Where the stamps are kept.
        KeyValueStore& settings;
        // The wall clock: the start-up window and the time away.
        const Clock& clock;
        // The account services' clock: caps, stamps, windows and the cache.
        const Clock& scheduleClock;
        Sleeper& sleeper;
        const PromotionProbes& probes;
        // The cache's folder ("promotions" in the browser's storage folder).
        std::filesystem::path cacheDirectory;
        // The end of the start-up window.
        Date startupDeadline{};
    };

    struct Services {
        std::function<QCoro::Task<PromotionList>()> promotions;
        std::function<QCoro::Task<PromotionAsset>(std::string id)> promotionAsset;
        std::function<QCoro::Task<void>(std::string id, std::string placement, bool clicked)> promotionEvent;
    };

    explicit PromotionSchedule(Collaborators collaborators, QObject* parent = nullptr);
    ~PromotionSchedule() override;

    // Starts the loop once; nothing starts without both fetch functions.
    void start(Services services);
    bool isRunning() const { return started_ && !task_.isFinished(); }
    // Ends the loop (one that has not begun never runs); it does not start again.
    void stop() { task_.cancel(); }

private:
    struct Loop;
    enum class Step { Go, Pause };

    QCoro::Task<void> run(Services services, CancelToken token);
    QCoro::Task<Step> cycle(Loop& loop, const std::string& uid, const std::string& trigger, CancelToken token);
    QCoro::Task<Step> cachedSplash(Loop& loop, const std::string& uid, const PromotionAudienceProof& audience,
                                   CancelToken token);
    QCoro::Task<Step> refreshSplash(Loop& loop, const PromotionList& list, const std::string& uid,
                                    const std::optional<PromotionAudienceProof>& audience);
    QCoro::Task<Step> walk(Loop& loop, const PromotionList& list, const std::string& uid,
                           const std::optional<PromotionAudienceProof>& audience, const std::string& trigger,
                           CancelToken token);
    bool stillFor(const std::string& uid, const std::optional<PromotionAudienceProof>& audience) const;

    Collaborators c_;
    TaskHandle task_;
    bool started_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace qiv
