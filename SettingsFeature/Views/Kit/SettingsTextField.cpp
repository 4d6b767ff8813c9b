#include "SettingsFeature/Views/Kit/SettingsTextField.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLineEdit>

namespace qiv {

SettingsTextField::SettingsTextField(const QString& placeholder, std::function<void(const QString&)> onEdited,
                                     std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    input_ = new PlaceholderTextField(placeholder, QivTypography::body, std::move(onEdited), this);
    row->addWidget(input_);
    setFixedHeight(boxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(input_);
    if (onSubmit) {
        connect(input_->field(), &QLineEdit::returnPressed, this, [onSubmit] { onSubmit(); });
    }
}

void SettingsTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(box, QivColors::Background::page.color());
    QPainterPath edge;
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    painter.drawPath(edge);
}

}  // namespace qiv
