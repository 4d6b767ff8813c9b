#pragma once

#include "VPNKit/Health/TunnelHealthVerdict.h"

#include <functional>
#include <string>

namespace qiv {

// Tells the application, through the tunnel program's event stream, that a
// verdict deserves a user notification; the application posts it (and owns
// the user's permission for it). Off unless the owner turns it on.
class TunnelHealthNotifier {
public:
    static constexpr const char* identifierPrefix = "com.veltrasso.tunnel.health.";
    static constexpr bool defaultEnabled = false;

    using EventSink = std::function<void(const std::string& identifier, const TunnelHealthNotice& notice)>;

    TunnelHealthNotifier(bool isEnabled, EventSink sink);

    static std::string identifier(TunnelHealthVerdict verdict);
    // Only an invalid credential is worth interrupting the user for.
    static bool shouldPost(TunnelHealthVerdict verdict) { return TunnelHealthVerdicts::notice(verdict).has_value(); }

    void notifyIfNeeded(TunnelHealthVerdict verdict) const;

private:
    bool isEnabled_;
    EventSink sink_;
};

}  // namespace qiv
