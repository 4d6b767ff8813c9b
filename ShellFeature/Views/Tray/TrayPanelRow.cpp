#include "ShellFeature/Views/Tray/TrayPanelRow.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace qiv {

namespace {
constexpr qreal inset = 10;
constexpr qreal hoverRadius = 8;
}  // namespace

TrayPanelRow::TrayPanelRow(QString title, std::optional<QString> keyHint, Role role, QWidget* parent)
    : QAbstractButton(parent), keyHint_(std::move(keyHint)), role_(role) {
    setText(title);
    setAccessibleName(title);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TrayPanelRow::setKeyHint(std::optional<QString> keyHint) {
    if (keyHint == keyHint_) return;
    keyHint_ = std::move(keyHint);
    update();
}

QSize TrayPanelRow::sizeHint() const {
    return {int(QFontMetricsF(QivTypography::body.font()).horizontalAdvance(text()) + 2 * inset), rowHeight};
}

void TrayPanelRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_) {
        QPainterPath tint;
        tint.addRoundedRect(QRectF(rect()), hoverRadius, hoverRadius);
        painter.fillPath(tint, QivColors::Background::brandTint.color());
    }
    const QRectF text = QRectF(rect()).adjusted(inset, 0, -inset, 0);
    qreal hintWidth = 0;
    if (keyHint_) {
        qivTextStyle(painter, QivTypography::micro);
        qivForeground(painter, QivColors::Text::tertiary);
        hintWidth = painter.fontMetrics().horizontalAdvance(*keyHint_) + 8;
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, *keyHint_);
    }
    qivTextStyle(painter, QivTypography::body);
    qivForeground(painter, role_ == Role::Destructive ? QivColors::Text::danger : QivColors::Text::primary);
    const QRectF title = text.adjusted(0, 0, -hintWidth, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(this->text(), Qt::ElideRight, int(title.width())));
}

void TrayPanelRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TrayPanelRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace qiv
