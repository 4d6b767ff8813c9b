#pragma once

#include "BrowserFeature/Search/BrowserSuggestion.h"

#include <QtCore/QRectF>

#include <cstddef>
#include <optional>
#include <vector>

namespace qiv {

// Where the suggestion panel draws each of its lines, from the rows and the
// panel's width alone: the "最近搜索" header while the list stands for recent
// searches, one row per suggestion with "最近访问" once above the first
// visited page or bookmark, and the footer. Origin at the panel's top left.
struct SuggestionPanelLayout {
    enum class Line {
        RecentHeader,
        VisitedHeader,
        Row,
        Footer,
    };
    struct Item {
        Line line;
        QRectF frame;
        // Row only: the suggestion's index.
        std::optional<std::size_t> index;

        bool operator==(const Item&) const = default;
    };

    std::vector<Item> items;
    double height = 0;

    static constexpr double spacing = 2;
    static constexpr double footerTopSpace = 2;

    static SuggestionPanelLayout make(const std::vector<BrowserSuggestion>& suggestions, bool showsRecentSearches,
                                      double width);
    // True when no row before `index` is a visited page or a bookmark.
    static bool isFirstVisited(const std::vector<BrowserSuggestion>& suggestions, std::size_t index);

    // The row under a point, if any.
    std::optional<std::size_t> rowAt(QPointF point) const;
    std::optional<QRectF> frameOf(Line line) const;
};

}  // namespace qiv
