#include "VPNFeature/Views/Prompt/IPProtectionView.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Kit/DialogKeys.h"
#include "VPNFeature/Views/Kit/StatusPillView.h"
#include "VPNFeature/Views/Prompt/VPNPromptTexts.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

namespace {

using IPProtectionViewTexts = VPNPromptTexts;

constexpr int padding = 28;
constexpr int ipProtectionViewSpacing = 14;
constexpr int boxPadding = 14;
constexpr int boxSpacing = 10;
constexpr int boxRadius = 14;
constexpr double disabledOpacity = 0.55;

QString ipProtectionViewText(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The rows' box: a rounded rectangle in the page colour.
class RowBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), boxRadius, boxRadius);
        painter.fillPath(box, QivColors::Background::page.color());
    }
};

bool isConnected(const VPNConnectionModel& model) {
    return model.state().phase.is(VPNConnectionPhase::Kind::Connected);
}

}  // namespace

IPProtectionView::IPProtectionView(VPNConnectionModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("vpn.ipProtection"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(ipProtectionViewSpacing);
    stack->addWidget(makeVPNLabel(ipProtectionViewText(IPProtectionViewTexts::ipTitle), QivTypography::pageTitle,
                                  QivColors::Text::primary, this));
    pill_ = new StatusPillView({}, StatusTone::Danger, this);
    stack->addWidget(pill_, 0, Qt::AlignLeft);

    box_ = new RowBox(this);
    auto* rows = new QVBoxLayout(box_);
    rows->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    rows->setSpacing(boxSpacing);
    const auto row = [&](const char* name) {
        auto* line = new QHBoxLayout;
        line->addWidget(
            makeVPNLabel(ipProtectionViewText(name), QivTypography::caption, QivColors::Text::tertiary, box_));
        line->addStretch(1);
        auto* value =
            makeVPNLabel({}, QivTypography::caption, QivColors::Text::primary, box_, Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(ipProtectionViewText(name));
        line->addWidget(value);
        rows->addLayout(line);
        return value;
    };
    exitIP_ = row(IPProtectionViewTexts::exitIP);
    line_ = row(IPProtectionViewTexts::line);
    range_ = row(IPProtectionViewTexts::range);
    stack->addWidget(box_);

    note_ =
        makeVPNLabel({}, QivTypography::caption, QivColors::Text::secondary, this, Qt::AlignLeft | Qt::AlignTop, true);
    stack->addWidget(note_);
    button_ = new QivButton({}, QivButtonStyle::primary(44), this);
    button_->setObjectName(QStringLiteral("vpn.ipProtection.button"));
    connect(button_, &QAbstractButton::clicked, this, &IPProtectionView::press);
    stack->addWidget(button_);

    bindDialogKeys(
        this,
        [this] {
            if (button_->isEnabled()) button_->click();
        },
        [this] { dismiss(); });
    follow();
    connect(&model_, &VPNConnectionModel::changed, this, &IPProtectionView::follow);
    // The exit IP and the place names are the node choice's.
    connect(&model_.places(), &VPNNodeChoiceModel::changed, this, &IPProtectionView::follow);
}

QString IPProtectionView::pillText() const {
    return pill_->text();
}

QString IPProtectionView::rowValue(const QString& label) const {
    const auto* value = box_->findChild<QLabel*>(label);
    return value ? value->text() : QString();
}

QString IPProtectionView::noteText() const {
    return note_->text();
}

void IPProtectionView::follow() {
    const auto& state = model_.state();
    const bool connected = isConnected(model_);
    QString pill;
    switch (state.scope) {
        case ProtectionScope::Global: pill = ipProtectionViewText(IPProtectionViewTexts::hiddenGlobal); break;
        case ProtectionScope::Rule: pill = ipProtectionViewText(IPProtectionViewTexts::hiddenRule); break;
        case ProtectionScope::InboundCN: pill = ipProtectionViewText(IPProtectionViewTexts::hiddenInboundCN); break;
    }
    if (!connected) pill = ipProtectionViewText(IPProtectionViewTexts::exposed);
    pill_->set(pill, connected ? StatusTone::Success : StatusTone::Danger);

    const auto& exitIP = model_.places().state().exitIP;
    exitIP_->setText(!connected ? ipProtectionViewText(IPProtectionViewTexts::shownAfterConnecting)
                     : exitIP   ? QString::fromStdString(exitIP->ipMasked)
                                : ipProtectionViewText(IPProtectionViewTexts::fetching));
    line_->setText(connected && state.activeNode ? model_.places().placeLabel(*state.activeNode)
                                                 : ipProtectionViewText(IPProtectionViewTexts::autoFastest));
    switch (state.scope) {
        case ProtectionScope::Global:
            range_->setText(ipProtectionViewText(IPProtectionViewTexts::rangeGlobal));
            note_->setText(ipProtectionViewText(IPProtectionViewTexts::noteGlobal));
            break;
        case ProtectionScope::Rule:
            range_->setText(ipProtectionViewText(IPProtectionViewTexts::rangeRule));
            note_->setText(ipProtectionViewText(IPProtectionViewTexts::noteRule));
            break;
        case ProtectionScope::InboundCN:
            range_->setText(ipProtectionViewText(IPProtectionViewTexts::rangeInboundCN));
            note_->setText(ipProtectionViewText(IPProtectionViewTexts::noteInboundCN));
            break;
    }
    button_->setText(ipProtectionViewText(connected ? IPProtectionViewTexts::ok : IPProtectionViewTexts::connectNow));
    const bool enabled =
        connected || !(state.phase.is(VPNConnectionPhase::Kind::Disconnecting) || model_.isRateLimited());
    button_->setEnabled(enabled);
    // The kit's buttons do not dim themselves; a disabled control reads as the VPN screens' disabled cards.
    button_->setDimmedOpacity(enabled ? 1.0 : disabledOpacity);
}

void IPProtectionView::press() {
    // Closing may take this view down; the model stays.
    VPNConnectionModel& model = model_;
    const bool connects = !isConnected(model);
    dismiss();
    if (connects) model.toggleConnection();
}

// The prompt is no decision: closing it is the model's plain dismissal.
void IPProtectionView::dismiss() {
    model_.dismissPrompt();
}

void IPProtectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

}  // namespace qiv
