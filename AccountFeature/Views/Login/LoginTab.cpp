#include "AccountFeature/Views/Login/LoginTab.h"

#include "AccountFeature/Views/Kit/AccountLabel.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

LoginTab::LoginTab(const QString& title, QWidget* parent)
    : QWidget(parent), title_(makeAccountLabel(title, QivTypography::bodyMedium, QivColors::Text::primary, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(title_, 0, Qt::AlignLeft);
    column->addSpacing(underline.height());
    // A heading for assistive technology.
    title_->setAccessibleName(title);
    title_->setAccessibleDescription(QStringLiteral("heading"));
}

QRect LoginTab::underlineRect() const {
    return {0, height() - underline.height(), underline.width(), underline.height()};
}

void LoginTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(underlineRect());
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    painter.fillPath(capsule, QivGradients::primary().linearGradient());
}

}  // namespace qiv
