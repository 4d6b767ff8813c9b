#include "VPNKit/Runtime/TunnelProbe.h"

#include <algorithm>

namespace qiv::TunnelProbe {
namespace {

using Kind = TunnelProbeOutcome::Kind;

std::int64_t clampedLimit(std::int64_t limit) {
    return std::clamp<std::int64_t>(limit, 1, maxTimeoutMs);
}

bool stopping(const IsStopping& isStopping) {
    return isStopping && isStopping();
}

}  // namespace

const std::vector<std::string>& urls() {
    return TunnelProbeParameters::defaultOutboundURLs();
}

Seconds messageTimeout(const TunnelProbeParameters& parameters) {
    const double limit = static_cast<double>(clampedLimit(parameters.timeoutMs)) / 1000.0;
    const auto count = static_cast<double>(parameters.urls.size());
    const Seconds wait{(limit + perURLOverhead.count()) * count + messageMargin.count()};
    return std::max(wait, minimumMessageTimeout);
}

TunnelProbeOutcome runPlain(const std::vector<std::string>& urls, std::int64_t timeoutMs, const IsStopping& isStopping,
                            const PlainProbe& probe) {
    const std::int64_t limit = clampedLimit(timeoutMs);
    std::vector<TunnelProbeOutcome> attempts;
    for (const auto& url : urls) {
        if (stopping(isStopping)) return TunnelProbeOutcome::interrupted();
        const std::int64_t result = probe(url, limit);
        if (stopping(isStopping)) return TunnelProbeOutcome::interrupted();
        if (result >= 0) return TunnelProbeOutcome::passed(result);
        attempts.push_back(TunnelProbeOutcome::failed());
    }
    return merge(attempts);
}

TunnelProbeOutcome runDetailed(const std::vector<std::string>& urls, std::int64_t timeoutMs,
                               const IsStopping& isStopping, const DetailedProbe& probe) {
    const std::int64_t limit = clampedLimit(timeoutMs);
    std::vector<TunnelProbeOutcome> attempts;
    for (const auto& url : urls) {
        if (stopping(isStopping)) return TunnelProbeOutcome::interrupted();
        TunnelProbeOutcome outcome = probe(url, limit);
        if (stopping(isStopping)) return TunnelProbeOutcome::interrupted();
        switch (outcome.kind()) {
            case Kind::Passed:
            case Kind::Unsupported:
            case Kind::Interrupted: return outcome;
            case Kind::Rejected:
            case Kind::HandshakeFailed:
            case Kind::Unreachable:
            case Kind::Failed: attempts.push_back(std::move(outcome)); break;
        }
    }
    return merge(attempts);
}

TunnelProbeOutcome run(TunnelEngine& engine, const TunnelProbeParameters& parameters, const IsStopping& isStopping) {
    const std::int64_t limit = clampedLimit(parameters.timeoutMs);
    if (engine.supportsDetailedProbe()) {
        return runDetailed(parameters.urls, limit, isStopping, [&engine](const std::string& url, std::int64_t ms) {
            return engine.probeHTTPDetailed(url, ms);
        });
    }
    if (engine.supportsProbe()) {
        return runPlain(parameters.urls, limit, isStopping,
                        [&engine](const std::string& url, std::int64_t ms) { return engine.probeHTTP(url, ms); });
    }
    return TunnelProbeOutcome::unsupported();
}

TunnelProbeOutcome merge(const std::vector<TunnelProbeOutcome>& attempts) {
    const auto any = [&](Kind kind) {
        return std::any_of(attempts.begin(), attempts.end(), [kind](const auto& a) { return a.kind() == kind; });
    };
    if (attempts.empty()) return TunnelProbeOutcome::failed();
    if (std::all_of(attempts.begin(), attempts.end(), [](const auto& a) { return a.kind() == Kind::Rejected; })) {
        return TunnelProbeOutcome::rejected();
    }
    if (any(Kind::Failed)) return TunnelProbeOutcome::failed();
    if (any(Kind::HandshakeFailed)) return TunnelProbeOutcome::handshakeFailed();
    return TunnelProbeOutcome::unreachable();
}

}  // namespace qiv::TunnelProbe
