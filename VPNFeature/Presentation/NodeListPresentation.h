#pragma once

#include "DomainKit/VPN/NodeAreas.h"
#include "DomainKit/VPN/NodeCatalog.h"
#include "DomainKit/VPN/Pinning.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// What the country list and the province page show, derived from the
// catalogue, the inbound areas and the pin. Pure: no state, no model calls.
struct NodeListPresentation {
    // The country whose provinces carry the inbound lines; compared exactly.
    static constexpr std::string_view mainlandCode = "CN";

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

    // The country list's segments; the raw words are what the page keeps.
    enum class Segment { All, Inbound };
    static constexpr std::array<Segment, 2> allSegments{Segment::All, Segment::Inbound};

    struct CountryRow {
        std::string countryCode;  // identity
        QString name;
        QString subtitle;
        std::optional<std::int64_t> latencyMs;
        std::optional<LoadBar> load;
        bool isPinned = false;
        bool hasAreas = false;
        bool isMaintenance = false;  // no nodes, or in maintenance
        CountrySummary summary;

        const std::string& id() const { return countryCode; }
        bool operator==(const CountryRow&) const = default;
    };

    // One chip of the province page's area filter; no area is the chip for all.
    struct AreaChip {
        std::optional<AreaCode> area;
        QString title;

        // The area's word, or "all".
        QString id() const;
        bool operator==(const AreaChip&) const = default;
    };

    // None: unknown; below 71 ms (negatives too) good; up to 150 fair; from 151 poor.
    static LatencyTone latencyTone(std::optional<long long> ms) {
        if (!ms) return LatencyTone::Unknown;
        if (*ms < 71) return LatencyTone::Good;
        if (*ms < 151) return LatencyTone::Fair;
        return LatencyTone::Poor;
    }

    static std::optional<LoadBar> loadBar(std::optional<LoadLevel> level);

    static std::string_view rawValue(Segment segment);
    // Exactly "all" or "inbound"; nothing for any other word.
    static std::optional<Segment> segment(std::string_view rawValue);
    static QString title(Segment segment);
    // All, and Inbound too when some country of the catalogue is an inbound one.
    static std::vector<Segment> segments(const std::optional<NodeCatalog>& catalog);

    // The catalogue's countries of the segment, in stored order, kept when one
    // of their names, codes, cities or (mainland) province names holds the
    // trimmed, lowercased search.
    static std::vector<CountryRow> rows(const std::optional<NodeCatalog>& catalog, Segment segment,
                                        const QString& search, const std::optional<PinnedScope>& pinned,
                                        const std::vector<std::string>& provinceNames);

    static std::vector<AreaChip> areaChips(const std::optional<NodeAreas>& areas);
    // No area: every province; otherwise the first area of that code's.
    static std::vector<ProvinceSummary> provinces(const std::optional<NodeAreas>& areas, std::optional<AreaCode> area);
    static QString provinceSubtitle(const ProvinceSummary& province);
    // The first three distinct, non-empty display cities of the province's nodes.
    static std::vector<QString> exitCities(const std::string& provinceCode, const std::optional<NodeCatalog>& catalog);

    // The node's city name when it has a non-empty one, otherwise its city.
    static QString displayCity(const Node& node);

    // What the country list shows below the automatic card.
    enum class Content { Placeholder, Rows, Empty, Failed };
    static Content content(const LoadState& catalogState, bool hasRows);
    // By the raw search: any text, even blanks, means nothing matched.
    static QString emptyText(const QString& search);
    static bool showsSegments(const std::optional<NodeCatalog>& catalog);
    static bool showsInboundCard(const std::optional<NodeCatalog>& catalog);
    // The rows of the node choice's catalogue, its areas' province names searched too.
    static std::vector<CountryRow> rows(const VPNNodeChoiceState& places, Segment segment, const QString& search);

    // Everything the country list draws, from the node choice and the
    // page's own segment and search.
    struct Page {
        Content content = Content::Placeholder;
        std::vector<Segment> segments;
        bool showsSegments = false;
        bool showsInboundCard = false;
        // Only for the rows: none otherwise.
        std::vector<CountryRow> rows;
        QString emptyText;
        QString failure;

        bool operator==(const Page&) const = default;
    };
    static Page page(const VPNNodeChoiceState& places, Segment segment, const QString& search);
};

}  // namespace qiv
