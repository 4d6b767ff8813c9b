#pragma once

#include "BrowserFeature/Session/BrowserMenuContext.h"
#include "BrowserFeature/Session/BrowserMenuItem.h"

#include <QtCore/QRectF>

#include <optional>
#include <vector>

namespace qiv {

// Where the browser menu's lines lie, in the menu panel's own coordinates
// (its top left is 0, 0; the shadow is outside). A pure function of the menu
// context: the account header when the menu shows one, the model's sections
// with a divider between them, and the zoom row after its own divider below
// the section that holds "下载内容". The submenus open at `rowTop` of their
// row, `submenuOffset` to the left of the panel.
struct BrowserMenuLayout {
    enum class Line {
        AccountHeader,
        Divider,
        Row,
        ZoomRow,
    };
    struct Entry {
        Line line;
        // Rows only.
        std::optional<BrowserMenuItem> item;
        QRectF frame;

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;
    QSizeF size;

    static BrowserMenuLayout make(const BrowserMenuContext& context);

    // The frame of an item's row; none when the menu does not show it.
    std::optional<QRectF> frameOf(BrowserMenuItem item) const;
    std::optional<QRectF> frameOf(Line line) const;

    // The top of an item's row, counted from fixed heights as the submenu
    // placement reads it; the end of the rows for an item not shown.
    static double rowTop(BrowserMenuItem item, const BrowserMenuContext& context);
    // From the panel's leading edge to the submenu's: its width and a gap of 4.
    static constexpr double submenuOffset = -264;
};

}  // namespace qiv
