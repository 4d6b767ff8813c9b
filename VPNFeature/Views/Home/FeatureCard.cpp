#include "VPNFeature/Views/Home/FeatureCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

constexpr double spacing = 8;
constexpr double glyphSize = 15;
constexpr double tileRadius = 10;
constexpr double cardRadius = 14;
constexpr double lineSpacing = 1;
constexpr double smallestSubtitle = 0.8;

}  // namespace

FeatureCard::FeatureCard(Content content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(int(VPNMetrics::featureCardHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    setContent(std::move(content));
}

void FeatureCard::setContent(Content content) {
    content_ = std::move(content);
    setText(content_.title);
    setAccessibleName(content_.title);
    setAccessibleDescription(content_.subtitle);
    setEnabled(content_.enabled);
    setToolTip(content_.help.value_or(content_.title));
    update();
}

QSize FeatureCard::sizeHint() const {
    const double title = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(content_.title);
    const double subtitle = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(content_.subtitle);
    return {int(std::ceil(2 * horizontalPadding + tileSize + spacing + std::max(title, subtitle))),
            int(VPNMetrics::featureCardHeight)};
}

QSize FeatureCard::minimumSizeHint() const {
    // The title keeps its size; the subtitle shrinks and is cut.
    const double title = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(content_.title);
    return {int(std::ceil(2 * horizontalPadding + tileSize + spacing + title)), int(VPNMetrics::featureCardHeight)};
}

void FeatureCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF bounds(rect());
    QPainterPath card;
    card.addRoundedRect(bounds, cardRadius, cardRadius);
    painter.fillPath(card, QivColors::Background::page.color());

    const QRectF tile(horizontalPadding, (height() - tileSize) / 2, tileSize, tileSize);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, tileRadius, tileRadius);
    painter.fillPath(tileShape, content_.iconTint.color());
    const QPixmap glyph = QivSymbol::pixmap(content_.icon, content_.iconColor, QSize(int(glyphSize), int(glyphSize)),
                                            devicePixelRatioF());
    painter.drawPixmap(QPointF(tile.center().x() - glyphSize / 2, tile.center().y() - glyphSize / 2), glyph);

    const double textLeft = tile.right() + spacing;
    const double textWidth = std::max(0.0, bounds.width() - textLeft - horizontalPadding);
    const double titleHeight = QivTypography::labelMedium.lineHeight;
    const double subtitleHeight = QivTypography::micro.lineHeight;
    const double top = (height() - (titleHeight + lineSpacing + subtitleHeight)) / 2;
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Text::primary);
    painter.drawText(QRectF(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     content_.title);

    // The subtitle shrinks to 0.8 of its size to fit, then is cut.
    QivTextStyle subtitleStyle = QivTypography::micro;
    const double natural = QFontMetricsF(subtitleStyle.font()).horizontalAdvance(content_.subtitle);
    if (natural > textWidth && natural > 0)
        subtitleStyle.size = subtitleStyle.size * std::max(smallestSubtitle, textWidth / natural);
    qivTextStyle(painter, subtitleStyle);
    qivForeground(painter, QivColors::Text::tertiary);
    const QString subtitle =
        painter.fontMetrics().elidedText(content_.subtitle, Qt::ElideRight, int(std::floor(textWidth)));
    painter.drawText(QRectF(textLeft, top + titleHeight + lineSpacing, textWidth, subtitleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitle);
}

}  // namespace qiv
