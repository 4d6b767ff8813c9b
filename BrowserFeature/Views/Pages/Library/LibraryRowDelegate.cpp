#include "BrowserFeature/Views/Pages/Library/LibraryRowDelegate.h"

#include "BrowserFeature/Library/BrowserLibraryListModel.h"
#include "BrowserFeature/Views/Pages/Library/LibraryList.h"
#include "BrowserFeature/Views/Pages/ShortcutGrid.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace qiv {
namespace {

constexpr double headerTop = 14;
constexpr double headerBottom = 6;
constexpr double headerSidePadding = 12;
constexpr double titleDetailSpacing = 2;

const BrowserLibraryListModel* listModel(const QModelIndex& index) {
    return qobject_cast<const BrowserLibraryListModel*>(index.model());
}

}  // namespace

QSize LibraryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = listModel(index);
    const auto* row = model ? model->rowAt(index) : nullptr;
    if (!row) return {};
    return {option.rect.width(), LibraryList::itemHeight(*row, index.row(), model->rowCount(), model->section())};
}

void LibraryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = listModel(index);
    const auto* row = model ? model->rowAt(index) : nullptr;
    if (!row) return;
    const auto* list = qobject_cast<const LibraryList*>(option.widget);
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF line = LibraryList::frame(option.rect, *row, index.row(), model->rowCount(), model->section());
    if (row->kind == BrowserLibraryListRow::Kind::DayHeader) {
        qivTextStyle(p, QivTypography::labelMedium);
        qivForeground(p, QivColors::Text::tertiary);
        const QRectF text = line.adjusted(headerSidePadding, headerTop, -headerSidePadding, -headerBottom);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(row->title, Qt::ElideRight, int(text.width())));
        p.restore();
        return;
    }
    const bool hovered = list && list->hoveredIndex() == index.row();
    const bool focused = option.state & QStyle::State_HasFocus;
    if (hovered || focused) {
        p.setPen(Qt::NoPen);
        p.setBrush(QivColors::Background::brandTint.color());
        p.drawRoundedRect(line, LibraryList::rowRadius, LibraryList::rowRadius);
    }
    if (focused) {
        p.setPen(QPen(QivColors::Brand::focus.color(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(line.adjusted(1, 1, -1, -1), LibraryList::rowRadius - 1, LibraryList::rowRadius - 1);
    }
    double x = line.left() + LibraryList::rowPadding;
    const double middle = line.center().y();
    if (row->time) {
        qivTextStyle(p, QivTypography::caption);
        qivForeground(p, QivColors::Text::tertiary);
        p.drawText(QRectF(x, line.top(), LibraryList::timeWidth, LibraryList::rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, *row->time);
        x += LibraryList::timeWidth + LibraryList::rowSpacing;
    }
    const QRectF badge(x, middle - LibraryList::badgeSize / 2, LibraryList::badgeSize, LibraryList::badgeSize);
    p.setPen(Qt::NoPen);
    p.setBrush(QivColors::Background::brandTintStrong.color());
    p.drawRoundedRect(badge, LibraryList::badgeRadius, LibraryList::badgeRadius);
    QFont initialFont = QivTypography::body.font();
    initialFont.setPixelSize(12);
    initialFont.setWeight(QFont::DemiBold);
    p.setFont(initialFont);
    qivForeground(p, QivColors::Text::brand);
    p.drawText(badge, Qt::AlignCenter, ShortcutGrid::initial(row->url));
    x += LibraryList::badgeSize + LibraryList::rowSpacing;

    const QRectF more = LibraryList::moreButtonFrame(line);
    const double textWidth = std::max(0.0, more.left() - LibraryList::minimumGap - x);
    const double titleHeight = QivTypography::bodyMedium.lineHeight;
    const double detailHeight = QivTypography::caption.lineHeight;
    const double top = middle - (titleHeight + titleDetailSpacing + detailHeight) / 2;
    qivTextStyle(p, QivTypography::bodyMedium);
    qivForeground(p, QivColors::Text::primary);
    p.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(row->title, Qt::ElideRight, int(textWidth)));
    qivTextStyle(p, QivTypography::caption);
    qivForeground(p, QivColors::Text::tertiary);
    p.drawText(QRectF(x, top + titleHeight + titleDetailSpacing, textWidth, detailHeight),
               Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(row->detail, Qt::ElideMiddle, int(textWidth)));
    // The button keeps its place; it shows only under the pointer.
    if (hovered) {
        const QSize symbol(16, 16);
        const qreal ratio = list ? list->devicePixelRatioF() : 1.0;
        p.drawPixmap(QPointF(more.center().x() - symbol.width() / 2.0, more.center().y() - symbol.height() / 2.0),
                     QivSymbol::pixmap(QStringLiteral("ellipsis"), QivColors::Icon::secondary, symbol, ratio));
    }
    p.restore();
}

}  // namespace qiv
