#include "VPNFeature/Views/Home/PowerButton.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Home/RingPainting.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>

#include <cmath>

namespace qiv {

PowerButton::PowerButton(QWidget* parent) : QAbstractButton(parent) {
    const int side = int(VPNMetrics::ringDiameters.button);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("vpn.powerButton"));
}

void PowerButton::set(QString symbol, QString title, bool disconnectingFill) {
    if (symbol == symbol_ && title == text() && disconnectingFill == disconnectingFill_) return;
    symbol_ = std::move(symbol);
    disconnectingFill_ = disconnectingFill;
    setText(title);
    update();
}

bool PowerButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= width() / 2.0;
}

void PowerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(rect());
    const QivGradientToken& fill = disconnectingFill_ ? QivColors::Components::PowerRingDisconnecting::buttonFill()
                                                      : QivGradients::primary();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(gradientIn(fill, disc)));
    painter.drawEllipse(disc);

    const QFontMetricsF metrics(QivTypography::bodyMedium.font());
    const double textHeight = QivTypography::bodyMedium.lineHeight;
    const double top = (height() - (symbolSize + spacing + textHeight)) / 2;
    const QPixmap glyph = QivSymbol::pixmap(symbol_, QivColors::Icon::onPrimary,
                                            QSize(int(symbolSize), int(symbolSize)), devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - symbolSize) / 2, top), glyph);
    qivTextStyle(painter, QivTypography::bodyMedium);
    qivForeground(painter, QivColors::Icon::onPrimary);
    painter.drawText(QRectF(0, top + symbolSize + spacing, width(), textHeight), Qt::AlignCenter, text());
}

}  // namespace qiv
