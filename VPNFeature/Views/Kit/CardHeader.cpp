#include "VPNFeature/Views/Kit/CardHeader.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

CardHeader::CardHeader(QString title, std::optional<QString> action, bool actionEnabled,
                       std::function<void()> onAction, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("cardTitle"));
    title_->setTextFormat(Qt::PlainText);
    qivTextStyle(*title_, QivTypography::cardTitle);
    qivForeground(*title_, QivColors::Text::primary);
    row->addWidget(title_);
    row->addStretch(1);
    if (action) {
        row->addSpacing(int(minimumGap));
        action_ = new QivButton(*action, QivButtonStyle::link(QivColors::Brand::focus), this);
        action_->setObjectName(QStringLiteral("cardAction"));
        connect(action_, &QAbstractButton::clicked, this, [onAction = std::move(onAction)] {
            if (onAction) onAction();
        });
        row->addWidget(action_);
        setActionEnabled(actionEnabled);
    }
}

void CardHeader::setActionEnabled(bool enabled) {
    if (!action_) return;
    action_->setEnabled(enabled);
    action_->setDimmedOpacity(enabled ? 1.0 : disabledOpacity);
}

}  // namespace qiv
