#include "BrowserFeature/Views/Toolbar/InsecureSiteDetail.h"

#include "BrowserFeature/Search/BrowserSecurityState.h"
#include "BrowserFeature/Texts/BrowserStrings.h"
#include "DesignKit/Painting/QivCompositing.h"
#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

QLabel* insecureSiteDetailLine(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* line = new QLabel(text, parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    qivTextStyle(*line, style);
    qivForeground(*line, colour);
    return line;
}

}  // namespace

InsecureSiteDetail::InsecureSiteDetail(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      opaque_(!QivCompositing::isActive()),
      arrowX_(margins().left() + bubbleWidth / 2.0) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes it does not reopen it when it lands on the badge.
    setAttribute(Qt::WA_NoMouseReplay);
    if (!opaque_) setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("insecureSiteDetail"));
    const QMargins shadow = margins();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadow.left() + padding, shadow.top() + arrowHeight + padding, shadow.right() + padding,
                               shadow.bottom() + padding);
    column->setSpacing(spacing);
    column->addWidget(insecureSiteDetailLine(BrowserStrings::securityNotSecureTitle(), QivTypography::labelMedium,
                                             QivColors::Text::primary, this));
    column->addWidget(insecureSiteDetailLine(BrowserStrings::securityNotSecureText(), QivTypography::caption,
                                             QivColors::Text::secondary, this));
    setFixedWidth(shadow.left() + bubbleWidth + shadow.right());
    adjustSize();
}

QMargins InsecureSiteDetail::shadowMargins() {
    const QMarginsF reach = QivShadowPainter::margins(QivShadows::float_());
    return {int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
            int(std::ceil(reach.bottom()))};
}

QMargins InsecureSiteDetail::margins() const {
    return opaque_ ? QMargins() : shadowMargins();
}

QRect InsecureSiteDetail::bubble() const {
    return rect().marginsRemoved(margins()).adjusted(0, arrowHeight, 0, 0);
}

QPolygonF InsecureSiteDetail::arrow() const {
    const double top = bubble().top();
    return QPolygonF({QPointF(arrowX_ - arrowWidth / 2, top + 0.5), QPointF(arrowX_, top - arrowHeight),
                      QPointF(arrowX_ + arrowWidth / 2, top + 0.5)});
}

// The opaque window keeps only the bubble and its arrow.
void InsecureSiteDetail::cut() {
    if (!opaque_) return;
    setMask(QRegion(bubble()) + QRegion(arrow().toPolygon()));
}

void InsecureSiteDetail::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    cut();
}

QPointF InsecureSiteDetail::arrowTip() const {
    return {arrowX_, double(bubble().top() - arrowHeight)};
}

void InsecureSiteDetail::placeBelow(QPoint tip, QRect screen) {
    const QMargins shadow = margins();
    int left = tip.x() - bubbleWidth / 2;
    if (!screen.isEmpty())
        left = std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - bubbleWidth));
    // The arrow keeps clear of the rounded corners.
    const double reach = QivRadius::r10 + arrowWidth / 2;
    arrowX_ = shadow.left() + std::clamp(double(tip.x() - left), reach, bubbleWidth - reach);
    move(left - shadow.left(), tip.y() - shadow.top());
    cut();
    update();
}

void InsecureSiteDetail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(bubble());
    if (opaque_) {
        // Square and without shadow: the mask has no soft edge to blend.
        painter.fillRect(rect(), QivColors::Background::card.color());
        painter.setPen(QPen(QivColors::Border::default_.color(), 1));
        painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(QivColors::Background::card.color(), 1));
        const QPolygonF tip = arrow();
        painter.drawLine(tip[0] + QPointF(1, 0), tip[2] - QPointF(1, 0));
        painter.setPen(QPen(QivColors::Border::default_.color(), 1));
        painter.drawLine(tip[0], tip[1]);
        painter.drawLine(tip[1], tip[2]);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, QivRadius::r10, QivRadius::r10);
    QPainterPath pointer;
    pointer.addPolygon(arrow());
    pointer.closeSubpath();
    shape = shape.united(pointer).simplified();
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, QivColors::Background::card.color());
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace qiv
