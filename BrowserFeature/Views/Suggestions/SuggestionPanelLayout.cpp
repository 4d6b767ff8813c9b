#include "BrowserFeature/Views/Suggestions/SuggestionPanelLayout.h"

#include "BrowserFeature/Views/Kit/BrowserMetrics.h"

namespace qiv {

namespace {

bool isVisited(const BrowserSuggestion& suggestion) {
    return suggestion.kind == BrowserSuggestionKind::History || suggestion.kind == BrowserSuggestionKind::Bookmark;
}

}  // namespace

bool SuggestionPanelLayout::isFirstVisited(const std::vector<BrowserSuggestion>& suggestions, std::size_t index) {
    for (std::size_t i = 0; i < index && i < suggestions.size(); ++i) {
        if (isVisited(suggestions[i])) return false;
    }
    return true;
}

SuggestionPanelLayout SuggestionPanelLayout::make(const std::vector<BrowserSuggestion>& suggestions,
                                                  bool showsRecentSearches, double width) {
    const double inset = BrowserMetrics::suggestInset;
    const double lineWidth = std::max(0.0, width - 2 * inset);
    SuggestionPanelLayout layout;
    double y = inset;
    bool first = true;
    const auto add = [&](Line line, double height, std::optional<std::size_t> index = std::nullopt) {
        if (!first) y += spacing;
        first = false;
        layout.items.push_back({line, QRectF(inset, y, lineWidth, height), index});
        y += height;
    };
    if (showsRecentSearches) add(Line::RecentHeader, BrowserMetrics::suggestHeaderHeight);
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        if (isVisited(suggestions[i]) && isFirstVisited(suggestions, i)) {
            add(Line::VisitedHeader, BrowserMetrics::suggestHeaderHeight);
        }
        const bool address = suggestions[i].kind == BrowserSuggestionKind::Address;
        add(Line::Row, address ? BrowserMetrics::suggestAddressRowHeight : BrowserMetrics::suggestRowHeight, i);
    }
    if (!first) y += spacing;
    y += footerTopSpace;
    layout.items.push_back({Line::Footer, QRectF(inset, y, lineWidth, BrowserMetrics::suggestFooterHeight), {}});
    layout.height = y + BrowserMetrics::suggestFooterHeight;
    return layout;
}

std::optional<std::size_t> SuggestionPanelLayout::rowAt(QPointF point) const {
    for (const Item& item : items) {
        if (item.line == Line::Row && item.frame.contains(point)) return item.index;
    }
    return std::nullopt;
}

std::optional<QRectF> SuggestionPanelLayout::frameOf(Line line) const {
    for (const Item& item : items) {
        if (item.line == line) return item.frame;
    }
    return std::nullopt;
}

}  // namespace qiv
