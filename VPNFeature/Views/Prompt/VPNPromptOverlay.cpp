#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"

#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideView.h"
#include "VPNFeature/Views/Kit/ModalContainer.h"
#include "VPNFeature/Views/Prompt/IPProtectionView.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"
#include "VPNFeature/Views/Prompt/VPNPromptTexts.h"

#include <QtCore/QEvent>

namespace qiv {

namespace {

using VPNPromptOverlayTexts = VPNPromptTexts;

QString vpnPromptOverlayText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The dialog for a prompt; none for no dialog. Every action is the model's.
QWidget* makeDialog(VPNConnectionModel& model, const VPNPrompt& prompt) {
    using Kind = VPNPrompt::Kind;
    VPNConnectionModel* m = &model;
    const SimpleDialog::Action dismiss{vpnPromptOverlayText(VPNPromptOverlayTexts::cancel),
                                       [m] { m->dismissPromptByUser(); }};
    switch (prompt.kind()) {
        case Kind::PinnedServerProblem:
            return new SimpleDialog(prompt.title(), vpnPromptOverlayText(VPNPromptOverlayTexts::pinnedMessage),
                                    {vpnPromptOverlayText(VPNPromptOverlayTexts::connectAutomaticallyOnce),
                                     [m] { m->connectAutomaticallyOnce(); }},
                                    SimpleDialog::Action{vpnPromptOverlayText(VPNPromptOverlayTexts::chooseOtherServer),
                                                         [m] { m->chooseOtherServer(); }},
                                    dismiss);
        case Kind::Reconnect: {
            const QString place = prompt.pending() ? prompt.pending()->title : QString();
            return new SimpleDialog(
                vpnPromptOverlayText(VPNPromptOverlayTexts::reconnectTitlePrefix) + place +
                    vpnPromptOverlayText(VPNPromptOverlayTexts::reconnectTitleSuffix),
                vpnPromptOverlayText(VPNPromptOverlayTexts::reconnectMessage),
                {vpnPromptOverlayText(VPNPromptOverlayTexts::reconnect), [m] { m->confirmReconnect(); }}, std::nullopt,
                dismiss);
        }
        case Kind::ConnectionInvalid:
            return new SimpleDialog(
                QString::fromUtf8(TunnelDisconnectReason::connectionInvalidTitle.data(),
                                  qsizetype(TunnelDisconnectReason::connectionInvalidTitle.size())),
                QString::fromUtf8(TunnelDisconnectReason::connectionInvalidBody.data(),
                                  qsizetype(TunnelDisconnectReason::connectionInvalidBody.size())),
                {vpnPromptOverlayText(VPNPromptOverlayTexts::reconnect), [m] { m->reconnectAfterInvalidConnection(); }},
                std::nullopt,
                {vpnPromptOverlayText(VPNPromptOverlayTexts::understood), [m] { m->dismissPromptByUser(); }});
        case Kind::IPProtection: return new IPProtectionView(model);
        case Kind::AuthorizationGuide:
            if (model.presentsAuthorizationGuideInWindow()) return nullptr;
            return new AuthorizationGuideView(model);
    }
    return nullptr;
}

}  // namespace

VPNPromptOverlay::VPNPromptOverlay(VPNConnectionModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
    setObjectName(QStringLiteral("vpn.promptOverlay"));
    follow();
    connect(&model, &VPNConnectionModel::changed, this, &VPNPromptOverlay::follow);
    watchParent();
}

std::function<QWidget*()> VPNPromptOverlay::windowModalView(VPNConnectionModel& model) {
    return [model = QPointer<VPNConnectionModel>(&model)]() -> QWidget* {
        if (!model) return new QWidget;
        return new VPNPromptOverlay(*model);
    };
}

void VPNPromptOverlay::attach(VPNConnectionModel& model, ShellWindowModalHost& host) {
    model.attachWindowModalLayer(host, windowModalView(model));
}

void VPNPromptOverlay::follow() {
    if (!model_) {
        clear();
        return;
    }
    const std::optional<VPNPrompt>& prompt = model_->state().prompt;
    const bool guideInWindow = model_->presentsAuthorizationGuideInWindow();
    if (hasShown_ && prompt == shown_ && guideInWindow == guideInWindow_) return;
    hasShown_ = true;
    shown_ = prompt;
    guideInWindow_ = guideInWindow;
    clear();
    QWidget* dialog = prompt ? makeDialog(*model_, *prompt) : nullptr;
    if (!dialog) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const int width = prompt->kind() == VPNPrompt::Kind::AuthorizationGuide ? guideWidth : dialogWidth;
    dialog->setFixedWidth(width);
    // Every backdrop click is the user's dismissal; a waiting connect hears no.
    QPointer<VPNConnectionModel> model = model_;
    auto* container = new ModalContainer(
        width,
        [model] {
            if (model) model->dismissPromptByUser();
        },
        dialog, this);
    container->setObjectName(QStringLiteral("vpn.promptContainer"));
    container->setGeometry(rect());
    container_ = container;
    dialog_ = dialog;
    container->show();
    dialog->setFocus(Qt::OtherFocusReason);
}

void VPNPromptOverlay::clear() {
    // Later: a dialog's own button may be what changed the prompt.
    if (container_) {
        container_->hide();
        container_->deleteLater();
    }
    container_ = nullptr;
    dialog_ = nullptr;
}

QSize VPNPromptOverlay::sizeHint() const {
    if (parentWidget()) return parentWidget()->size();
    return QWidget::sizeHint();
}

void VPNPromptOverlay::watchParent() {
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_) {
        watchedParent_->installEventFilter(this);
        updateGeometry();
    }
}

bool VPNPromptOverlay::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchParent();
    return QWidget::event(event);
}

bool VPNPromptOverlay::eventFilter(QObject* watched, QEvent* event) {
    // Fills the parent, also where a layout would give it only its size hint.
    if (watched == watchedParent_ && event->type() == QEvent::Resize) updateGeometry();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
