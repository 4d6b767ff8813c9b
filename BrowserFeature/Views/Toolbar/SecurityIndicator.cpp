#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace qiv {

namespace {

constexpr int securityIndicatorSymbolSize = 12;
constexpr int badgeSpacing = 4;
constexpr int detailPadding = 14;
constexpr int detailSpacing = 6;

QString securityIndicatorText(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

QLabel* securityIndicatorLabel(const QString& content, const QivTextStyle& style, QivColorToken colour) {
    auto* line = new QLabel(content);
    qivTextStyle(*line, style);
    qivForeground(*line, colour);
    line->setWordWrap(true);
    return line;
}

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
            setToolTip(securityIndicatorText(BrowserSecurityTexts::secureLabel));
            setAccessibleName(securityIndicatorText(BrowserSecurityTexts::secureLabel));
            unsetCursor();
            break;
        case BrowserSecurityState::NotSecure:
            setToolTip({});
            setAccessibleName(securityIndicatorText(BrowserSecurityTexts::notSecureLabel));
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
                                    .horizontalAdvance(securityIndicatorText(BrowserSecurityTexts::notSecureButton));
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
                     int(Qt::AlignLeft | Qt::AlignVCenter),
                     securityIndicatorText(BrowserSecurityTexts::notSecureButton));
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
    // A pop-up: a click anywhere else closes it, and that click does not
    // reopen it when it lands on the badge.
    auto* popup = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->setObjectName(QStringLiteral("insecureSiteDetail"));
    popup->setStyleSheet(
        QStringLiteral("#insecureSiteDetail { background: %1; }").arg(QivColors::Background::card.color().name()));
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(detailPadding, detailPadding, detailPadding, detailPadding);
    column->setSpacing(detailSpacing);
    column->addWidget(securityIndicatorLabel(securityIndicatorText(BrowserSecurityTexts::notSecureTitle),
                                             QivTypography::labelMedium, QivColors::Text::primary));
    column->addWidget(securityIndicatorLabel(securityIndicatorText(BrowserSecurityTexts::notSecureText),
                                             QivTypography::caption, QivColors::Text::secondary));
    popup->setFixedWidth(detailWidth);
    popup->adjustSize();
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popup->move(below.x() - detailWidth / 2, below.y());
    detail_ = popup;
    popup->show();
}

}  // namespace qiv
