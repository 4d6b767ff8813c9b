#include "SettingsFeature/Views/Support/ChannelCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace qiv {

ChannelCard::ChannelCard(QString symbol, bool gradientIcon, QivColorToken tint, QivColorToken iconToken, QString title,
                         QString subtitle, bool highlighted, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      gradientIcon_(gradientIcon),
      tint_(tint),
      iconToken_(iconToken),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      highlighted_(highlighted) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_ + QStringLiteral("，") + subtitle_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(sidePadding * 2 + tileSize);
    QivCardSurface::attach(*this, radius);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void ChannelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.7);
    if (highlighted_) {
        QPainterPath edge;
        const double inset = borderWidth / 2;
        edge.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
        painter.setPen(QPen(QivColors::Brand::focus.color(), borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    }
    const QRectF tile(sidePadding, (height() - tileSize) / 2.0, tileSize, tileSize);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 12, 12);
    if (gradientIcon_) {
        painter.fillPath(tileShape, QBrush(QivGradients::primary().linearGradient()));
    } else {
        painter.fillPath(tileShape, tint_.color());
    }
    const int glyph = 16;
    const QPixmap symbol = QivSymbol::pixmap(symbol_, gradientIcon_ ? QivColors::Icon::onPrimary : iconToken_,
                                             QSize(glyph, glyph), devicePixelRatioF());
    painter.drawPixmap(QRectF(tile.center() - QPointF(glyph / 2.0, glyph / 2.0), QSizeF(glyph, glyph)), symbol,
                       QRectF(symbol.rect()));
    const int left = sidePadding + tileSize + 10;
    const int textWidth = std::max(0, width() - left - sidePadding);
    const int titleLine = int(QivTypography::bodyMedium.lineHeight);
    const int subtitleLine = int(QivTypography::micro.lineHeight);
    const int top = (height() - titleLine - 2 - subtitleLine) / 2;
    qivTextStyle(painter, QivTypography::bodyMedium);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(QRect(left, top, textWidth, titleLine), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(QivTypography::bodyMedium.font()).elidedText(title_, Qt::ElideRight, textWidth));
    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(QRect(left, top + titleLine + 2, textWidth, subtitleLine), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(QivTypography::micro.font()).elidedText(subtitle_, Qt::ElideMiddle, textWidth));
}

}  // namespace qiv
