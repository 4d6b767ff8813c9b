#include "AccountFeature/Views/Pages/AccountPageLayout.h"

#include "AccountFeature/Presentation/AccountStrings.h"

#include <algorithm>

namespace qiv {

AccountPageLayout::DevicesSummary AccountPageLayout::devicesSummary(const std::optional<DeviceList>& list) {
    DevicesSummary summary;
    const std::int64_t count = list ? std::int64_t(list->devices.size()) : 0;
    // A limit of 0 or below would divide by zero and promise nothing.
    summary.limitValue = list ? std::max<std::int64_t>(list->deviceLimit, 1) : 1;
    summary.count = list ? QString::number(count) : QStringLiteral("--");
    summary.limit = AccountStrings::devicesSummaryCount(summary.limitValue);
    summary.rule = AccountStrings::devicesRule(summary.limitValue);
    summary.fill = std::min(double(count) / double(summary.limitValue), 1.0);
    return summary;
}

std::vector<QRectF> AccountPageLayout::entryGrid(int count, double width, double height, double spacing,
                                                 int columns) {
    std::vector<QRectF> cells;
    if (count <= 0 || columns <= 0) return cells;
    const double column = std::max(0.0, (width - spacing * (columns - 1)) / columns);
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int at = i % columns;
        cells.emplace_back(at * (column + spacing), row * (height + spacing), column, height);
    }
    return cells;
}

AccountPageLayout::Columns AccountPageLayout::securityColumns(bool stacked, double width, double leftHeight,
                                                              double rightHeight) {
    if (stacked) {
        return {QRectF(0, 0, width, leftHeight), QRectF(0, leftHeight + cardSpacing, width, rightHeight)};
    }
    const double rightX = securityLeftWidth + securityColumnSpacing;
    return {QRectF(0, 0, securityLeftWidth, leftHeight),
            QRectF(rightX, 0, std::max(0.0, width - rightX), rightHeight)};
}

}  // namespace qiv
