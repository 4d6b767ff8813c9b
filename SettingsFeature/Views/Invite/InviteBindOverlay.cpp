#include "SettingsFeature/Views/Invite/InviteBindOverlay.h"

#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "SettingsFeature/Invite/InviteModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsLabel.h"
#include "SettingsFeature/Views/Kit/SettingsMetrics.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Kit/SettingsTextField.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qiv {

namespace {

constexpr int inviteBindFieldTop = 16;
constexpr int inviteBindErrorTop = 8;

bool inviteBindCanConfirm(const InviteModel& model) {
    if (model.busy() || !model.bindDraft()) return false;
    QString code = model.bindDraft()->code;
    while (!code.isEmpty() && (code.front() == u' ' || code.front() == u'\t')) code.remove(0, 1);
    while (!code.isEmpty() && (code.back() == u' ' || code.back() == u'\t')) code.chop(1);
    return !code.isEmpty();
}

void inviteBindConfirm(InviteModel* model) {
    QPointer<InviteModel> held(model);
    spawn(
        [held]() -> QCoro::Task<void> {
            if (held) co_await held->confirmBind();
        },
        model);
}

}  // namespace

GoldPillButton::GoldPillButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

double GoldPillButton::drawnOpacity() const {
    if (!isEnabled()) return 0.5;
    return isDown() ? 0.85 : 1.0;
}

QSize GoldPillButton::sizeHint() const {
    return {QFontMetrics(QivTypography::bodyMedium.font()).horizontalAdvance(text()) + 2 * sidePadding, pillHeight};
}

void GoldPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), pillHeight / 2.0, pillHeight / 2.0);
    painter.fillPath(capsule, QBrush(QivGradients::gold().linearGradient()));
    qivTextStyle(painter, QivTypography::bodyMedium);
    qivForeground(painter, QivColors::Text::onGold);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

bool GoldPillButton::hitButton(const QPoint& position) const {
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), pillHeight / 2.0, pillHeight / 2.0);
    return capsule.contains(QPointF(position));
}

InviteBindOverlay::InviteBindOverlay(InviteModel& model, QWidget& host) : QObject(&host), model_(model), host_(host) {
    connect(&model_, &InviteModel::changed, this, &InviteBindOverlay::follow);
    follow();
}

InviteBindOverlay::~InviteBindOverlay() {
    disconnect(&model_, nullptr, this, nullptr);
    delete dialog_.data();
}

void InviteBindOverlay::follow() {
    const std::optional<InviteModel::BindDraft>& draft = model_.bindDraft();
    if (!draft) {
        if (dialog_) dialog_->leave();
        dialog_ = nullptr;
        return;
    }
    InviteModel* model = &model_;
    if (!dialog_) {
        field_ = new SettingsTextField(
            SettingsStrings::inviteBindPlaceholder(),
            [this, model](const QString& text) {
                model->updateBind(text);
                // The model keeps its bound: a clipped text equal to the held one is no change, and the field shows it.
                follow();
            },
            [model] { inviteBindConfirm(model); });
        field_->setObjectName(QStringLiteral("inviteBindField"));
        auto* fieldHolder = new QWidget;
        auto* fieldStack = new QVBoxLayout(fieldHolder);
        fieldStack->setContentsMargins(0, inviteBindFieldTop, 0, 0);
        fieldStack->addWidget(field_);
        errorHolder_ = new QWidget;
        auto* errorStack = new QVBoxLayout(errorHolder_);
        errorStack->setContentsMargins(0, inviteBindErrorTop, 0, 0);
        error_ = makeSettingsLabel(QString(), QivTypography::caption, QivColors::Text::danger, errorHolder_, true);
        error_->setObjectName(QStringLiteral("inviteBindError"));
        errorStack->addWidget(error_);
        actions_ = new ModalActions(
            SettingsStrings::cancel(), SettingsStrings::inviteBindConfirm(), false, [model] { model->cancelBind(); },
            [model] { inviteBindConfirm(model); });
        dialog_ = new SettingsModal(
            SettingsMetrics::modalWidth,
            {new ModalHeader(SettingsStrings::inviteBindTitle(), SettingsStrings::inviteBindSubtitle()), fieldHolder,
             errorHolder_, actions_},
            &host_);
        dialog_->setObjectName(QStringLiteral("inviteBindDialog"));
        dialog_->show();
        dialog_->raise();
        field_->setFocus();
    }
    field_->input()->setText(draft->code);
    error_->setText(draft->error.value_or(QString()));
    errorHolder_->setVisible(draft->error.has_value());
    actions_->setConfirmEnabled(inviteBindCanConfirm(model_));
}

}  // namespace qiv
