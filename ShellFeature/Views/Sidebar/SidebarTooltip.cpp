#include "ShellFeature/Views/Sidebar/SidebarTooltip.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace qiv {

namespace {

constexpr int sidebarTooltipInset = 12;
constexpr int spacing = 8;
constexpr qreal radius = 8;

QMargins shadowMargins() {
    const QMarginsF margins = QivShadowPainter::margins(QivShadows::float_());
    return QMargins(int(std::ceil(margins.left())), int(std::ceil(margins.top())), int(std::ceil(margins.right())),
                    int(std::ceil(margins.bottom())));
}

}  // namespace

SidebarTooltip::SidebarTooltip(QString title, QString hint, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), hint_(std::move(hint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QSize SidebarTooltip::sizeHint() const {
    const qreal titleWidth = QFontMetricsF(QivTypography::labelMedium.font()).horizontalAdvance(title_);
    const qreal hintWidth = QFontMetricsF(QivTypography::micro.font()).horizontalAdvance(hint_);
    const QSize capsule(int(std::ceil(2 * sidebarTooltipInset + titleWidth + spacing + hintWidth)), capsuleHeight);
    return capsule.grownBy(shadowMargins());
}

QRect SidebarTooltip::capsule() const {
    return rect().marginsRemoved(shadowMargins());
}

void SidebarTooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = capsule();
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, QivColors::Text::primary.color());
    const QRectF text = box.adjusted(sidebarTooltipInset, 0, -sidebarTooltipInset, 0);
    qivTextStyle(painter, QivTypography::labelMedium);
    qivForeground(painter, QivColors::Text::onPrimary);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title_);
    const qreal titleWidth = painter.fontMetrics().horizontalAdvance(title_);
    qivTextStyle(painter, QivTypography::micro);
    qivForeground(painter, QivColors::Text::tertiary);
    painter.drawText(text.adjusted(titleWidth + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, hint_);
}

}  // namespace qiv
