#include "BrowserFeature/Views/Window/BrowserAlertView.h"

#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Sheets/BrowserSheetText.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

BrowserAlertView::BrowserAlertView(const Texts& texts, std::function<void()> act, std::function<void()> cancel,
                                   const BrowserPalette& palette, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(texts.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    title_ = sheetLabel(texts.title, QivTypography::pageTitle, palette.textPrimary, this);
    title_->setObjectName(QStringLiteral("alertTitle"));
    title_->setWordWrap(true);
    column->addWidget(title_);
    message_ = sheetLabel(texts.message, QivTypography::body, palette.textSecondary, this);
    message_->setObjectName(QStringLiteral("alertMessage"));
    message_->setWordWrap(true);
    column->addWidget(message_);
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = BrowserDialogButton::cancel(std::move(cancel), palette, this);
    buttons->addWidget(cancel_);
    action_ = new BrowserDialogButton(texts.action, BrowserDialogButton::Role::Primary, true, std::move(act), palette,
                                      this);
    action_->setKey(BrowserDialogButton::Key::Default);
    buttons->addWidget(action_);
    column->addLayout(buttons);
}

}  // namespace qiv
