#include "VPNFeature/Views/Nodes/StatCell.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/ShrinkingLabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

StatCell::StatCell(const QString& value, const QString& label, QWidget* parent) : QWidget(parent) {
    setFixedHeight(int(cellHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    value_ = new ShrinkingLabel(value, this);
    value_->setObjectName(QStringLiteral("value"));
    value_->setAlignment(Qt::AlignCenter);
    qivTextStyle(*value_, QivTypography::number);
    qivForeground(*value_, QivColors::Text::primary);
    label_ = makeVPNLabel(label, QivTypography::micro, QivColors::Text::tertiary, this, Qt::AlignCenter);
    label_->setObjectName(QStringLiteral("label"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(spacing));
    stack->addStretch(1);
    stack->addWidget(value_);
    stack->addWidget(label_);
    stack->addStretch(1);
    set(value, label);
}

void StatCell::set(const QString& value, const QString& label) {
    value_->setText(value);
    label_->setText(label);
    setAccessibleName(value + QStringLiteral("，") + label);
}

QString StatCell::value() const {
    return value_->text();
}
QString StatCell::label() const {
    return label_->text();
}

void StatCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, QivColors::Background::page.color());
}

}  // namespace qiv
