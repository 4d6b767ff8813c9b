#include "BrowserFeature/Views/Menu/BrowserMenuLayout.h"

#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Session/BrowserMenuModel.h"

#include <algorithm>

namespace qiv {

namespace {

using M = BrowserMetrics;

bool holdsDownloads(const std::vector<BrowserMenuItem>& section) {
    return std::find(section.begin(), section.end(), BrowserMenuItem::Downloads) != section.end();
}

}  // namespace

BrowserMenuLayout BrowserMenuLayout::make(const BrowserMenuContext& context) {
    BrowserMenuLayout layout;
    const double left = M::menuInset;
    const double width = M::menuWidth - 2 * M::menuInset;
    double y = M::menuInset;
    const auto add = [&](Line line, std::optional<BrowserMenuItem> item, double height) {
        layout.entries.push_back({line, item, QRectF(left, y, width, height)});
        y += height;
    };
    if (BrowserMenuModel::showsAccount(context)) add(Line::AccountHeader, std::nullopt, M::menuProfileHeight);
    const auto sections = BrowserMenuModel::sections(context);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (index > 0) add(Line::Divider, std::nullopt, M::menuDividerHeight);
        for (const auto item : sections[index]) add(Line::Row, item, M::menuRowHeight);
        if (holdsDownloads(sections[index])) {
            add(Line::Divider, std::nullopt, M::menuDividerHeight);
            add(Line::ZoomRow, std::nullopt, M::menuZoomRowHeight);
        }
    }
    layout.size = QSizeF(M::menuWidth, y + M::menuInset);
    return layout;
}

std::optional<QRectF> BrowserMenuLayout::frameOf(BrowserMenuItem item) const {
    for (const auto& entry : entries)
        if (entry.line == Line::Row && entry.item == item) return entry.frame;
    return std::nullopt;
}

std::optional<QRectF> BrowserMenuLayout::frameOf(Line line) const {
    for (const auto& entry : entries)
        if (entry.line == line) return entry.frame;
    return std::nullopt;
}

double BrowserMenuLayout::rowTop(BrowserMenuItem item, const BrowserMenuContext& context) {
    double y = BrowserMenuModel::showsAccount(context) ? M::menuInset + M::menuProfileHeight : M::menuInset;
    const auto sections = BrowserMenuModel::sections(context);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (index > 0) y += M::menuDividerHeight;
        for (const auto candidate : sections[index]) {
            if (candidate == item) return y;
            y += M::menuRowHeight;
        }
        if (holdsDownloads(sections[index])) y += M::menuDividerHeight + M::menuZoomRowHeight;
    }
    return y;
}

}  // namespace qiv
