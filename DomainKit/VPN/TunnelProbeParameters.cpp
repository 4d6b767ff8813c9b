#include "DomainKit/VPN/TunnelProbeParameters.h"

#include <QUrl>

#include <algorithm>

namespace qiv {
namespace {

constexpr std::size_t maxProbeURLBytes = 2048;

}  // namespace

const std::vector<std::string>& TunnelProbeParameters::defaultOutboundURLs() {
    static const std::vector<std::string> urls{
        "https://www.gstatic.com/generate_204",
        "https://cp.cloudflare.com/generate_204",
    };
    return urls;
}

const std::vector<std::string>& TunnelProbeParameters::defaultInboundURLs() {
    static const std::vector<std::string> urls{
        "https://www.baidu.com/favicon.ico",
        "https://www.qq.com/favicon.ico",
    };
    return urls;
}

TunnelProbeParameters TunnelProbeParameters::defaults(RouteType routeType) {
    return {
        .urls = routeType == RouteType::InboundCN ? defaultInboundURLs() : defaultOutboundURLs(),
        .timeoutMs = defaultTimeoutMs,
        .credentialGraceSec = defaultCredentialGraceSec,
    };
}

bool TunnelProbeParameters::isValidProbeURL(std::string_view url) {
    if (url.empty() || url.size() > maxProbeURLBytes) return false;
    // QUrl would quietly percent-encode these; a probe URL has none.
    const bool plain = std::all_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7F;
    });
    if (!plain) return false;
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

TunnelProbeParameters TunnelProbeParameters::resolve(const std::optional<TunnelProfile::ProbeSettings>& settings,
                                                     RouteType routeType) {
    TunnelProbeParameters result = defaults(routeType);
    if (!settings) return result;

    if (const auto& urls = settings->urls; urls && !urls->empty() && urls->size() <= maxURLs) {
        bool usable = true;
        for (std::size_t i = 0; i < urls->size() && usable; ++i) {
            const std::string& url = (*urls)[i];
            usable = isValidProbeURL(url) && std::find(urls->begin(), urls->begin() + i, url) == urls->begin() + i;
        }
        if (usable) result.urls = *urls;
    }
    if (const auto timeout = settings->timeoutMs; timeout && *timeout >= minTimeoutMs && *timeout <= maxTimeoutMs) {
        result.timeoutMs = *timeout;
    }
    if (const auto grace = settings->credentialGraceSec; grace && *grace >= 0 && *grace <= maxCredentialGraceSec) {
        result.credentialGraceSec = *grace;
    }
    return result;
}

TunnelProbeParameters effectiveProbe(const TunnelProfile& profile) {
    return TunnelProbeParameters::resolve(profile.probe, profile.routing.routeType);
}

}  // namespace qiv
