#include "VPNFeature/Views/Speedtest/SpeedtestPromptOverlay.h"

#include "DesignKit/Views/QivButton.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"

#include <QtCore/QEvent>

namespace qiv {

namespace {

// The confirmation: a question, what confirming does, the danger button
// (Return) and "取消" (Escape).
SimpleDialog* speedtestConfirmCard(const QString& title, const QString& message, const QString& confirm,
                                   std::function<void()> onConfirm, std::function<void()> onCancel) {
    auto* card = new SimpleDialog(title, message, {confirm, std::move(onConfirm)}, std::nullopt,
                                  {QString::fromUtf8(VPNStrings::cancel), std::move(onCancel)});
    if (auto* button = qobject_cast<QivButton*>(card->primaryButton()))
        button->setButtonStyle(QivButtonStyle::danger(44));
    return card;
}

}  // namespace

SpeedtestPromptOverlay::SpeedtestPromptOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("speedtest.promptOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fillParent();
}

void SpeedtestPromptOverlay::setState(const SpeedtestModelState& state) {
    if (state.isConfirmingClear == isConfirming()) return;
    if (!state.isConfirmingClear) {
        // Later: the card's own button may be what ended the confirmation.
        container_->hide();
        container_->deleteLater();
        container_ = nullptr;
        card_ = nullptr;
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    card_ = speedtestConfirmCard(
        QString::fromUtf8(VPNStrings::speedtestClearTitle), QString::fromUtf8(VPNStrings::speedtestClearMessage),
        QString::fromUtf8(VPNStrings::speedtestClearHistory), [this] { Q_EMIT confirmClearRequested(); },
        [this] { Q_EMIT cancelClearRequested(); });
    card_->setFixedWidth(cardWidth);
    container_ = new ModalContainer(
        cardWidth, [this] { Q_EMIT cancelClearRequested(); }, card_, this);
    container_->setObjectName(QStringLiteral("speedtest.confirmClear"));
    container_->setGeometry(rect());
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    raise();
    container_->show();
    card_->setFocus(Qt::OtherFocusReason);
}

void SpeedtestPromptOverlay::fillParent() {
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (!watchedParent_) return;
    watchedParent_->installEventFilter(this);
    setGeometry(watchedParent_->rect());
}

bool SpeedtestPromptOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) fillParent();
    if (event->type() == QEvent::Resize && container_) container_->setGeometry(rect());
    return QWidget::event(event);
}

bool SpeedtestPromptOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedParent_ && event->type() == QEvent::Resize) setGeometry(watchedParent_->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
