#pragma once

#include <QtCore/QString>

#include <optional>

namespace qiv {

// The values the node screens and the VPN page's kit share to show a line's
// latency and load. Pure.
struct NodeListPresentation {
    // The colour class of a latency or a load. Declaration order is part of the API.
    enum class LatencyTone { Good, Fair, Poor, Unknown };

    // A small load indicator: how much of the bar is filled (0 to 1), its
    // colour class and the text shown with it.
    struct LoadBar {
        double fraction = 0;
        LatencyTone tone = LatencyTone::Unknown;
        QString text;

        bool operator==(const LoadBar&) const = default;
    };

    // None: unknown; below 71 ms (negatives too) good; up to 150 fair; from 151 poor.
    static LatencyTone latencyTone(std::optional<long long> ms) {
        if (!ms) return LatencyTone::Unknown;
        if (*ms < 71) return LatencyTone::Good;
        if (*ms < 151) return LatencyTone::Fair;
        return LatencyTone::Poor;
    }
};

}  // namespace qiv
