#include "BrowserFeature/Views/Toolbar/InsecureSiteDetail.h"

#include "BrowserFeature/Search/BrowserSecurityState.h"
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

QLabel* insecureSiteDetailLine(std::string_view text, const QivTextStyle& style, QivColorToken colour,
                               QWidget* parent) {
    auto* line = new QLabel(QString::fromUtf8(text.data(), qsizetype(text.size())), parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    qivTextStyle(*line, style);
    qivForeground(*line, colour);
    return line;
}

}  // namespace

InsecureSiteDetail::InsecureSiteDetail(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      arrowX_(shadowMargins().left() + bubbleWidth / 2.0) {
    setAttribute(Qt::WA_DeleteOnClose);
    // The click that closes it does not reopen it when it lands on the badge.
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("insecureSiteDetail"));
    const QMargins shadow = shadowMargins();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(shadow.left() + padding, shadow.top() + arrowHeight + padding, shadow.right() + padding,
                               shadow.bottom() + padding);
    column->setSpacing(spacing);
    column->addWidget(insecureSiteDetailLine(BrowserSecurityTexts::notSecureTitle, QivTypography::labelMedium,
                                             QivColors::Text::primary, this));
    column->addWidget(insecureSiteDetailLine(BrowserSecurityTexts::notSecureText, QivTypography::caption,
                                             QivColors::Text::secondary, this));
    setFixedWidth(shadow.left() + bubbleWidth + shadow.right());
    adjustSize();
}

QMargins InsecureSiteDetail::shadowMargins() {
    const QMarginsF reach = QivShadowPainter::margins(QivShadows::float_());
    return {int(std::ceil(reach.left())), int(std::ceil(reach.top())), int(std::ceil(reach.right())),
            int(std::ceil(reach.bottom()))};
}

QRect InsecureSiteDetail::bubble() const {
    return rect().marginsRemoved(shadowMargins()).adjusted(0, arrowHeight, 0, 0);
}

QPointF InsecureSiteDetail::arrowTip() const {
    return {arrowX_, double(bubble().top() - arrowHeight)};
}

void InsecureSiteDetail::placeBelow(QPoint tip, QRect screen) {
    const QMargins shadow = shadowMargins();
    int left = tip.x() - bubbleWidth / 2;
    if (!screen.isEmpty())
        left = std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - bubbleWidth));
    // The arrow keeps clear of the rounded corners.
    const double reach = QivRadius::r10 + arrowWidth / 2;
    arrowX_ = shadow.left() + std::clamp(double(tip.x() - left), reach, bubbleWidth - reach);
    move(left - shadow.left(), tip.y() - shadow.top());
    update();
}

void InsecureSiteDetail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(bubble());
    QPainterPath shape;
    shape.addRoundedRect(box, QivRadius::r10, QivRadius::r10);
    QPainterPath arrow;
    arrow.moveTo(arrowX_ - arrowWidth / 2, box.top() + 0.5);
    arrow.lineTo(arrowX_, box.top() - arrowHeight);
    arrow.lineTo(arrowX_ + arrowWidth / 2, box.top() + 0.5);
    arrow.closeSubpath();
    shape = shape.united(arrow).simplified();
    QivShadowPainter::paint(painter, shape, QivShadows::float_());
    painter.fillPath(shape, QivColors::Background::card.color());
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

}  // namespace qiv
