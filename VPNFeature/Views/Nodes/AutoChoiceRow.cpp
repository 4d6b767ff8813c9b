#include "VPNFeature/Views/Nodes/AutoChoiceRow.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/OneAccessibleElement.h"
#include "VPNFeature/Views/Kit/SmallSpinner.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

QivElidedLabel* autoChoiceLabel(const QString& text, const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(text, {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

const AutoChoiceRow::Style& AutoChoiceRow::cardStyle() {
    static const Style style{
        72, 16, 14, 42, 16, 20, 3, QivTypography::cardTitle, QivTypography::caption, QivColors::Text::secondary};
    return style;
}

const AutoChoiceRow::Style& AutoChoiceRow::rowStyle() {
    static const Style style{
        58, 14, 12, 34, 14, 16, 2, QivTypography::bodyMedium, QivTypography::micro, QivColors::Text::tertiary};
    return style;
}

AutoChoiceRow::AutoChoiceRow(const Style& style, const QString& title, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    makeOneAccessibleElement(*this);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(style_.rowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(title);
    setAccessibleName(title);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(style_.padding), 0, int(style_.padding), 0);
    row->setSpacing(int(style_.spacing));
    badge_ = new FlagBadge(std::nullopt, style_.badgeSize, this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(style_.textSpacing);
    title_ = autoChoiceLabel(title, style_.title, QivColors::Text::primary, this);
    title_->setObjectName(QStringLiteral("title"));
    subtitle_ = autoChoiceLabel(QString(), style_.subtitle, style_.subtitleColour, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The flexible gap: the texts take the slack, this keeps its least length.
    row->addSpacing(8);
    spinner_ = new SmallSpinner(this);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("selected"));
    const QSize check(style_.checkSize, style_.checkSize);
    check_->setFixedSize(check);
    check_->setPixmap(QivSymbol::pixmap(QStringLiteral("checkmark.circle.fill"), QivColors::Brand::focus, check,
                                        devicePixelRatioF()));
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    set(false, false, false);
}

void AutoChoiceRow::set(bool selected, bool pinning, bool disabled) {
    selected_ = selected;
    pinning_ = pinning;
    const Mark shown = mark();
    spinner_->setVisible(shown == Mark::Spinner);
    check_->setVisible(shown == Mark::Selected);
    setEnabled(!disabled);
    update();
}

void AutoChoiceRow::setSubtitle(const QString& text) {
    subtitle_->setText(text);
}

void AutoChoiceRow::setSpokenLabel(const QString& text) {
    setAccessibleName(text);
}

AutoChoiceRow::Mark AutoChoiceRow::mark(bool selected, bool pinning) {
    if (pinning) return Mark::Spinner;
    if (selected) return Mark::Selected;
    return Mark::None;
}

AutoChoiceRow::Mark AutoChoiceRow::mark() const {
    return mark(selected_, pinning_);
}

void AutoChoiceRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AutoChoiceRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AutoChoiceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = style_.radius;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, (selected_ ? QivColors::Background::brandTint : QivColors::Background::card).color());
    if (selected_)
        paintNodePageInnerBorder(painter, bounds, radius, QivColors::Brand::focus, selectedBorder);
    else if (hasFocus())
        paintNodePageFocusRing(painter, bounds, radius);
    else
        paintNodePageInnerBorder(painter, bounds, radius,
                                 hovering_ && isEnabled() ? QivColors::Border::strong : QivColors::Border::default_,
                                 border);
}

}  // namespace qiv
