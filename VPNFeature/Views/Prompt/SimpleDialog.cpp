#include "VPNFeature/Views/Prompt/SimpleDialog.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/DialogKeys.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

constexpr int simpleDialogPadding = 28;
constexpr int simpleDialogSpacing = 14;
constexpr int buttonHeight = 44;

}  // namespace

SimpleDialog::SimpleDialog(const QString& title, const QString& message, Action primary,
                           std::optional<Action> secondary, Action cancel, QWidget* parent)
    : QWidget(parent), title_(title), message_(message) {
    setObjectName(QStringLiteral("vpn.dialog"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(simpleDialogPadding, simpleDialogPadding, simpleDialogPadding, simpleDialogPadding);
    stack->setSpacing(simpleDialogSpacing);
    stack->addWidget(
        makeVPNLabel(title, QivTypography::pageTitle, QivColors::Text::primary, this, Qt::AlignCenter, true));
    stack->addWidget(
        makeVPNLabel(message, QivTypography::body, QivColors::Text::secondary, this, Qt::AlignCenter, true));
    primary_ = new QivButton(primary.label, QivButtonStyle::primary(buttonHeight), this);
    primary_->setObjectName(QStringLiteral("vpn.dialog.primary"));
    connect(primary_, &QAbstractButton::clicked, this, primary.run);
    stack->addWidget(primary_);
    if (secondary) {
        secondary_ = new QivButton(secondary->label, QivButtonStyle::secondary(buttonHeight), this);
        secondary_->setObjectName(QStringLiteral("vpn.dialog.secondary"));
        connect(secondary_, &QAbstractButton::clicked, this, secondary->run);
        stack->addWidget(secondary_);
    }
    cancel_ = new QivButton(cancel.label, QivButtonStyle::link(QivColors::Text::tertiary), this);
    cancel_->setObjectName(QStringLiteral("vpn.dialog.cancel"));
    connect(cancel_, &QAbstractButton::clicked, this, cancel.run);
    stack->addWidget(cancel_, 0, Qt::AlignHCenter);
    bindDialogKeys(
        this,
        [this] {
            if (primary_->isEnabled()) primary_->click();
        },
        [this] {
            if (cancel_->isEnabled()) cancel_->click();
        });
}

void SimpleDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

}  // namespace qiv
