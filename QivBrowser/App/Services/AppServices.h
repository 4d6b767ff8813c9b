#pragma once

#include "DomainKit/Account/AccountServices.h"
#include "DomainKit/Browser/BrowserSearchRepository.h"
#include "DomainKit/Config/AppConfig.h"
#include "DomainKit/Promotions/Promotion.h"
#include "SettingsFeature/Services/SettingsServices.h"
#include "VPNFeature/Model/VPNServices.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace qiv {

class AppServiceGraph;
class UsageTracking;

// What the service factory hands the composition: the feature models' service
// bundles and the few functions that tie the services together. Copying the
// record copies references: every copy drives the same services, and every
// copy keeps the graph behind them alive.
struct AppServices {
    using Operation = std::function<QCoro::Task<void>()>;
    using PromotionEvent = std::function<QCoro::Task<void>(std::string id, std::string placement, bool clicked)>;

    // First, so that it goes last: the bundles below point into it.
    std::shared_ptr<AppServiceGraph> graph;

    VPNServices vpn;
    // With prepareAuthentication replaced: the tunnel disconnected, its
    // configuration removed and its being down confirmed.
    AccountServices account;
    // Over the stack's client; never null.
    BrowserSearchRepository* browserSearch = nullptr;
    // One consent upload pass; never throws.
    Operation consentSync;
    // The data stack's background work, then the tunnel's renewal and health
    // notices; never throws.
    Operation startBackgroundTasks;
    // Ends what startBackgroundTasks started and flushes the telemetry once,
    // for at most `telemetryFlushLimit`; never throws.
    Operation stopBackgroundTasks;
    // The settings area's repositories and consent reports, over the stack.
    SettingsDataSources settings;
    // The promotion list and one image asset; both throw DomainError (a
    // "not modified" answer is a decoding error). Empty: no promotions run.
    std::function<QCoro::Task<PromotionList>()> promotions;
    std::function<QCoro::Task<PromotionAsset>(std::string id)> promotionAsset;
    // Records an impression (clicked false) or a click; never throws.
    PromotionEvent promotionEvent;
    // Over the stack and the tunnel controller; started by
    // startBackgroundTasks, ended by stopBackgroundTasks. Never null.
    UsageTracking* usageTracking = nullptr;
    // The remote configuration held now (never a fetch); never throws.
    std::function<QCoro::Task<AppConfig>()> browserConfig;
};

}  // namespace qiv
