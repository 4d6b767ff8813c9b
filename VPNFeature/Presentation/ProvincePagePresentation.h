#pragma once

#include "DomainKit/VPN/NodeAreas.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string>

namespace qiv {

// What the province page shows, derived from the node choice's state and the
// page's own clicked province. Pure: no state, no model calls.
struct ProvincePagePresentation {
    // What the main card shows under its header, by the areas' load.
    enum class Content { Placeholder, Provinces, Failed };

    // One statistics tile of the selected card.
    struct Stat {
        QString value;
        QString label;

        bool operator==(const Stat&) const = default;
    };

    static Content content(const LoadState& areasState);

    // The province of a province pin; none for any other pin.
    static std::optional<std::string> pinnedProvince(const VPNNodeChoiceState& places);
    // The automatic fastest province is kept as a pin of the whole country "CN".
    static bool pinnedMainlandCountry(const VPNNodeChoiceState& places);
    // The clicked province, else the pinned one, else the fastest selectable
    // one; the area filter takes no part. A clicked code that is gone falls
    // back to the fastest, not to the pin.
    static std::optional<ProvinceSummary> selected(const VPNNodeChoiceState& places,
                                                   const std::optional<std::string>& selectedCode);
    // The counts the server sent, not the provinces counted here.
    static QString summaryText(const VPNNodeChoiceState& places);
    // Up to three exit cities, then the node count.
    static QString exitText(const VPNNodeChoiceState& places, const ProvinceSummary& province);
    // The catalogue holds a node of the province.
    static bool canDrillDown(const VPNNodeChoiceState& places, const ProvinceSummary& province);
    static bool isPinning(const VPNNodeChoiceState& places, const ProvinceSummary& province);

    static QString connectTitle(const ProvinceSummary& province);
    static QString serversTitle(const ProvinceSummary& province);
    static QString loadWord(LoadLevel level);
    // "86ms", or "--" without a latency.
    static QString latencyValue(const ProvinceSummary& province);
    // Latency, load and node count, in that order.
    static std::array<Stat, 3> stats(const ProvinceSummary& province);
};

}  // namespace qiv
