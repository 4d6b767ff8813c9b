#include "AccountFeature/Views/Kit/InlineNotice.h"

#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

namespace qiv {

InlineNotice::InlineNotice(QString text, bool isError, QWidget* parent)
    : QWidget(parent), label_(makeAccountLabel(text, QivTypography::caption, QivColors::Text::dangerStrong, this, true)),
      isError_(!isError) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    box->addWidget(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setNotice(text, isError);
}

void InlineNotice::setNotice(const QString& text, bool isError) {
    if (label_->text() != text) label_->setText(text);
    if (isError_ == isError) return;
    isError_ = isError;
    qivForeground(*label_, isError ? QivColors::Text::dangerStrong : QivColors::Text::warningStrong);
    update();
}

QString InlineNotice::text() const {
    return label_->text();
}

void InlineNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), QivRadius::r10, QivRadius::r10);
    painter.fillPath(box, (isError_ ? QivColors::Background::dangerTint : QivColors::Background::warningTint).color());
}

}  // namespace qiv
