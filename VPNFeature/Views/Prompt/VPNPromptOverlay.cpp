#include "VPNFeature/Views/Prompt/VPNPromptOverlay.h"

#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "ShellFeature/Modal/ShellWindowModalHost.h"
#include "VPNFeature/Model/VPNHomeModel.h"
#include "VPNFeature/Views/Guide/AuthorizationGuideView.h"
#include "VPNFeature/Views/Prompt/IPProtectionView.h"
#include "VPNFeature/Views/Prompt/SimpleDialog.h"
#include "VPNFeature/Views/Prompt/VPNPromptTexts.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

using Texts = VPNPromptTexts;

constexpr int panelRadius = 24;

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The dialog for a prompt; none for no dialog. Every action is the model's.
QWidget* makeDialog(VPNHomeModel& model, const VPNPrompt& prompt) {
    using Kind = VPNPrompt::Kind;
    VPNHomeModel* m = &model;
    const SimpleDialog::Action dismiss{text(Texts::cancel), [m] { m->dismissPromptByUser(); }};
    switch (prompt.kind()) {
        case Kind::PinnedServerProblem:
            return new SimpleDialog(prompt.title(), text(Texts::pinnedMessage),
                                    {text(Texts::connectAutomaticallyOnce), [m] { m->connectAutomaticallyOnce(); }},
                                    SimpleDialog::Action{text(Texts::chooseOtherServer), [m] { m->chooseOtherServer(); }},
                                    dismiss);
        case Kind::Reconnect: {
            const QString place = prompt.pending() ? prompt.pending()->title : QString();
            return new SimpleDialog(text(Texts::reconnectTitlePrefix) + place + text(Texts::reconnectTitleSuffix),
                                    text(Texts::reconnectMessage),
                                    {text(Texts::reconnect), [m] { m->confirmReconnect(); }}, std::nullopt, dismiss);
        }
        case Kind::ConnectionInvalid:
            return new SimpleDialog(
                QString::fromUtf8(TunnelDisconnectReason::connectionInvalidTitle.data(),
                                  qsizetype(TunnelDisconnectReason::connectionInvalidTitle.size())),
                QString::fromUtf8(TunnelDisconnectReason::connectionInvalidBody.data(),
                                  qsizetype(TunnelDisconnectReason::connectionInvalidBody.size())),
                {text(Texts::reconnect), [m] { m->reconnectAfterInvalidConnection(); }}, std::nullopt,
                {text(Texts::understood), [m] { m->dismissPromptByUser(); }});
        case Kind::IPProtection: return new IPProtectionView(model);
        case Kind::AuthorizationGuide:
            if (model.presentsAuthorizationGuideInWindow) return nullptr;
            return new AuthorizationGuideView(model);
    }
    return nullptr;
}

}  // namespace

VPNPromptOverlay::VPNPromptOverlay(VPNHomeModel& model, QWidget* parent) : QWidget(parent), model_(&model) {
    setObjectName(QStringLiteral("vpn.promptOverlay"));
    follow();
    connect(&model, &VPNHomeModel::changed, this, &VPNPromptOverlay::follow);
    watchParent();
}

std::function<QWidget*()> VPNPromptOverlay::windowModalView(VPNHomeModel& model) {
    return [model = QPointer<VPNHomeModel>(&model)]() -> QWidget* {
        if (!model) return new QWidget;
        return new VPNPromptOverlay(*model);
    };
}

void VPNPromptOverlay::attach(VPNHomeModel& model, ShellWindowModalHost& host) {
    model.attachWindowModalLayer(host, windowModalView(model));
}

void VPNPromptOverlay::follow() {
    if (!model_) {
        clear();
        return;
    }
    const std::optional<VPNPrompt>& prompt = model_->state().prompt;
    const bool guideInWindow = model_->presentsAuthorizationGuideInWindow;
    if (hasShown_ && prompt == shown_ && guideInWindow == guideInWindow_) return;
    hasShown_ = true;
    shown_ = prompt;
    guideInWindow_ = guideInWindow;
    clear();
    QWidget* dialog = prompt ? makeDialog(*model_, *prompt) : nullptr;
    if (!dialog) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        update();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const int width = prompt->kind() == VPNPrompt::Kind::AuthorizationGuide ? guideWidth : dialogWidth;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("vpn.promptPanel"));
    panel->setFixedWidth(width);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    dialog->setParent(panel);
    dialog->setFixedWidth(width);
    layout->addWidget(dialog);
    panel_ = panel;
    dialog_ = dialog;
    place();
    panel->show();
    dialog->setFocus(Qt::OtherFocusReason);
    update();
}

void VPNPromptOverlay::clear() {
    // Later: a dialog's own button may be what changed the prompt.
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = nullptr;
    dialog_ = nullptr;
}

void VPNPromptOverlay::place() {
    if (!panel_) return;
    const QSize size(panel_->width(), panel_->heightForWidth(panel_->width()) > 0
                                          ? panel_->heightForWidth(panel_->width())
                                          : panel_->sizeHint().height());
    QRect frame(QPoint(), size);
    frame.moveCenter(rect().center());
    panel_->setGeometry(frame);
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

void VPNPromptOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void VPNPromptOverlay::paintEvent(QPaintEvent*) {
    if (!panel_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QivColors::Overlay::scrimModal.color());
    QPainterPath card;
    card.addRoundedRect(QRectF(panel_->geometry()), panelRadius, panelRadius);
    QivShadowPainter::paint(painter, card, QivShadows::float_());
    painter.fillPath(card, QivColors::Background::card.color());
}

void VPNPromptOverlay::mousePressEvent(QMouseEvent* event) {
    if (panel_ && !panel_->geometry().contains(event->position().toPoint()) && model_) {
        model_->dismissPromptByUser();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace qiv
