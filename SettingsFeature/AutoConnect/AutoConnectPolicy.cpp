#include "SettingsFeature/AutoConnect/AutoConnectPolicy.h"

namespace qiv::AutoConnectPolicy {

AutoConnectDecision decide(const AutoConnectContext& context) {
    // Written so that NaN (which compares false) skips too.
    if (!(context.secondsSinceLaunch <= window)) return AutoConnectDecision::Skip;
    if (!context.freshProfile || !context.authorized) return AutoConnectDecision::Wait;
    if (!context.switchOn) return AutoConnectDecision::Skip;
    if (!*context.authorized) return AutoConnectDecision::Skip;
    if (!context.idle) return AutoConnectDecision::Skip;
    return context.sessionAllowsConnection ? AutoConnectDecision::Connect : AutoConnectDecision::Skip;
}

}  // namespace qiv::AutoConnectPolicy
