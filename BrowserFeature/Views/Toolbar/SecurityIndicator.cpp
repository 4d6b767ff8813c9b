#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"

#include "BrowserFeature/Texts/BrowserStrings.h"
#include "BrowserFeature/Views/Toolbar/InsecureSiteDetail.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <cmath>

namespace qiv {

namespace {

constexpr int securityIndicatorSymbolSize = 12;
constexpr int badgeSpacing = 4;

}  // namespace

SecurityIndicator::SecurityIndicator(const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setState(BrowserSecurityState::None);
}

void SecurityIndicator::setState(BrowserSecurityState state) {
    if (state != BrowserSecurityState::NotSecure) closeDetail();
    state_ = state;
    switch (state) {
        case BrowserSecurityState::None:
            setToolTip({});
            setAccessibleName({});
            unsetCursor();
            break;
        case BrowserSecurityState::Secure:
            setToolTip(BrowserStrings::securitySecureLabel());
            setAccessibleName(BrowserStrings::securitySecureLabel());
            unsetCursor();
            break;
        case BrowserSecurityState::NotSecure:
            setToolTip({});
            setAccessibleName(BrowserStrings::securityNotSecureLabel());
            setCursor(Qt::PointingHandCursor);
            break;
    }
    updateGeometry();
    update();
}

QSize SecurityIndicator::sizeHint() const {
    switch (state_) {
        case BrowserSecurityState::None: return {0, 0};
        case BrowserSecurityState::Secure: return {securityIndicatorSymbolSize, securityIndicatorSymbolSize};
        case BrowserSecurityState::NotSecure: {
            const double word = QFontMetricsF(QivTypography::microMedium.font())
                                    .horizontalAdvance(BrowserStrings::securityNotSecureButton());
            return {securityIndicatorSymbolSize + badgeSpacing + int(std::ceil(word)),
                    int(QivTypography::microMedium.lineHeight)};
        }
    }
    return {};
}

void SecurityIndicator::paintEvent(QPaintEvent*) {
    if (state_ == BrowserSecurityState::None) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = (height() - securityIndicatorSymbolSize) / 2.0;
    if (state_ == BrowserSecurityState::Secure) {
        painter.drawPixmap(
            QPointF(0, top),
            QivSymbol::pixmap(QStringLiteral("lock.fill"), palette_.iconTertiary,
                              QSize(securityIndicatorSymbolSize, securityIndicatorSymbolSize), devicePixelRatioF()));
        return;
    }
    painter.drawPixmap(
        QPointF(0, top),
        QivSymbol::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QivColors::Icon::warning,
                          QSize(securityIndicatorSymbolSize, securityIndicatorSymbolSize), devicePixelRatioF()));
    qivTextStyle(painter, QivTypography::microMedium);
    qivForeground(painter, QivColors::Icon::warning);
    painter.drawText(QRectF(securityIndicatorSymbolSize + badgeSpacing, 0,
                            width() - securityIndicatorSymbolSize - badgeSpacing, height()),
                     int(Qt::AlignLeft | Qt::AlignVCenter), BrowserStrings::securityNotSecureButton());
}

void SecurityIndicator::mousePressEvent(QMouseEvent* event) {
    pressed_ = state_ == BrowserSecurityState::NotSecure && event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void SecurityIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (!std::exchange(pressed_, false) || !rect().contains(event->position().toPoint())) return;
    event->accept();
    toggleDetail();
}

void SecurityIndicator::hideEvent(QHideEvent* event) {
    closeDetail();
    QWidget::hideEvent(event);
}

void SecurityIndicator::closeDetail() {
    if (detail_) detail_->close();
}

void SecurityIndicator::toggleDetail() {
    if (showsDetail()) {
        closeDetail();
        return;
    }
    auto* popup = new InsecureSiteDetail(this);
    // Its arrow on the middle of the badge's bottom edge.
    const QScreen* where = screen();
    popup->placeBelow(mapToGlobal(QPoint(width() / 2, height())), where ? where->availableGeometry() : QRect());
    detail_ = popup;
    popup->show();
}

}  // namespace qiv
