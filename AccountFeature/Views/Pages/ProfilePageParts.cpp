#include "AccountFeature/Views/Pages/ProfilePageParts.h"

#include "AccountFeature/Presentation/AccountStrings.h"
#include "AccountFeature/Views/Kit/AccountMetrics.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivCardSurface.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

EntryCard::EntryCard(QString symbol, QivColorToken tint, QString title, QString detail, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), tint_(tint), detail_(std::move(detail)) {
    setText(title);
    setFixedHeight(int(AccountMetrics::entryCardHeight));
    setMinimumWidth(10);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title + QStringLiteral("，") + detail_);
    QivCardSurface::attachShadow(*this, AccountMetrics::entryCardRadius, QivShadows::card());
}

void EntryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QivCardSurface{AccountMetrics::entryCardRadius}.paintFill(painter, QRectF(rect()));
    const double icon = AccountMetrics::entryIconSize;
    const QRectF tile(16, (height() - icon) / 2, icon, icon);
    QPainterPath shape;
    shape.addRoundedRect(tile, 13, 13);
    painter.fillPath(shape, tint_.color());
    painter.drawPixmap(QPointF(tile.x() + 12, tile.y() + 12),
                       QivSymbol::pixmap(symbol_, QivColors::Icon::brand, {18, 18}, devicePixelRatioF()));
    const double textX = tile.right() + 12;
    const double chevronX = width() - 16 - 12;
    const double textWidth = std::max(0.0, chevronX - 8 - textX);
    const QFont titleFont = QivTypography::bodyMedium.font();
    const QFont detailFont = QivTypography::micro.font();
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double detailHeight = QFontMetricsF(detailFont).height();
    const double top = (height() - titleHeight - 2 - detailHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(QivColors::Text::primary.color());
    painter.drawText(QRectF(textX, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(detailFont);
    painter.setPen(QivColors::Text::tertiary.color());
    const QString detail = QFontMetricsF(detailFont).elidedText(detail_, Qt::ElideRight, textWidth);
    painter.drawText(QRectF(textX, top + titleHeight + 2, textWidth, detailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     detail);
    painter.drawPixmap(QPointF(chevronX, (height() - 12) / 2.0),
                       QivSymbol::pixmap(u"chevron.right", QivColors::Icon::tertiary, {12, 12}, devicePixelRatioF()));
}

HeaderIconButton::HeaderIconButton(QString symbol, QString label, bool badge, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), badge_(badge) {
    setFixedSize(34, 34);
    setCursor(Qt::PointingHandCursor);
    setToolTip(label);
    setAccessibleName(badge ? label + AccountStrings::unreadSuffix() : label);
}

void HeaderIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QivColors::Overlay::white24.color());
    painter.drawEllipse(QRectF(rect()));
    painter.drawPixmap(QPointF(9.5, 9.5),
                       QivSymbol::pixmap(symbol_, QivColors::Text::onPrimary, {15, 15}, devicePixelRatioF()));
    if (!badge_) return;
    const QRectF dot(width() - 8 - 3, 3, 8, 8);
    painter.setBrush(QivColors::Text::danger.color());
    painter.setPen(QPen(QivColors::Text::onPrimary.color(), 1.5));
    painter.drawEllipse(dot.adjusted(0.75, 0.75, -0.75, -0.75));
}

HeaderOutlineButton::HeaderOutlineButton(QString text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
}

QSize HeaderOutlineButton::sizeHint() const {
    return {int(QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(text())) + 34 + 1, 36};
}

void HeaderOutlineButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.8 : 1.0);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QivColors::Overlay::white12.color());
    painter.setPen(QPen(QivColors::Border::onGradientStrong.color(), 1));
    painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setFont(QivTypography::labelMedium.font());
    painter.setPen(QivColors::Text::onPrimary.color());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace qiv
