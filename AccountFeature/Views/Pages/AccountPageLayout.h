#pragma once

#include "DomainKit/Account/DeviceList.h"

#include <QtCore/QMarginsF>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace qiv {

// The geometry and derived texts of the account pages, as pure functions of
// the state and the width they are given.
struct AccountPageLayout {
    // Around whichever account page shows; the page's content keeps them.
    static constexpr QMarginsF routerMargins{12, 4, 12, 12};
    // The toast's bottom edge above the page's bottom edge.
    static constexpr double toastBottomInset = 44;
    // The security page's left column when two columns show, and the gap.
    static constexpr double securityLeftWidth = 550;
    static constexpr double securityColumnSpacing = 20;
    static constexpr double cardSpacing = 16;

    // The devices summary: what the header line and the bar show.
    struct DevicesSummary {
        QString count;    // "--" while no list is held
        QString limit;    // " / N 台"
        QString rule;
        double fill = 0;  // 0 to 1
        std::int64_t limitValue = 1;
        bool operator==(const DevicesSummary&) const = default;
    };
    static DevicesSummary devicesSummary(const std::optional<DeviceList>& list);

    // The cells of an entry grid of `count` entries, three flexible columns
    // `spacing` apart, rows `height` high and `spacing` apart, in `width`.
    static std::vector<QRectF> entryGrid(int count, double width, double height, double spacing,
                                         int columns = 3);

    // The security page's two columns side by side in `width`, or one above
    // the other (left, then right) when stacked; heights are the columns' own.
    struct Columns {
        QRectF left;
        QRectF right;
        bool operator==(const Columns&) const = default;
    };
    static Columns securityColumns(bool stacked, double width, double leftHeight, double rightHeight);
};

}  // namespace qiv
