#include "VPNFeature/Views/Speedtest/SpeedtestPageView.h"

#include "VPNFeature/Model/SpeedtestModel.h"
#include "VPNFeature/Views/Kit/NodePageLayout.h"
#include "VPNFeature/Views/Speedtest/GaugeCard.h"
#include "VPNFeature/Views/Speedtest/HistoryCard.h"
#include "VPNFeature/Views/Speedtest/ServerCard.h"
#include "VPNFeature/Views/Speedtest/SpeedtestMetrics.h"
#include "VPNFeature/Views/Speedtest/SpeedtestPromptOverlay.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

using M = SpeedtestMetrics;

constexpr int speedtestPageSideCardSpacing = 16;

}  // namespace

SpeedtestPageView::SpeedtestPageView(SpeedtestModel& model, bool stacked, QWidget* parent)
    : QWidget(parent), model_(&model), stacked_(stacked) {
    setObjectName(QStringLiteral("speedtest.page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    gauge_ = new GaugeCard;
    server_ = new ServerCard(model);
    server_->setFixedHeight(int(M::serverCardHeight));
    history_ = new HistoryCard(model);
    layOut();

    overlay_ = new SpeedtestPromptOverlay(this);
    overlay_->raise();

    connect(gauge_, &GaugeCard::primaryActionRequested, this, [this] {
        if (model_) model_->primaryAction();
    });
    connect(gauge_, &GaugeCard::startRequested, this, [this] {
        if (model_) spawn([model = model_] { return model->start(); }, model_.data());
    });
    connect(overlay_, &SpeedtestPromptOverlay::confirmClearRequested, this, [this] {
        if (model_) model_->confirmClearHistory();
    });
    connect(overlay_, &SpeedtestPromptOverlay::cancelClearRequested, this, [this] {
        if (model_) model_->cancelClearHistory();
    });
    connect(&model, &SpeedtestModel::changed, this, &SpeedtestPageView::refresh);
    refresh();
}

SpeedtestPageView::~SpeedtestPageView() {
    disappear();
}

void SpeedtestPageView::layOut() {
    auto* frame = new NodePageFrame(stacked_, int(M::stackedGaugeHeight), this);
    frame->setMainCard(gauge_);
    frame->addSideCard(server_);
    frame->addSideCard(history_, true);
    // Stacked, the side column is at least its minimum high.
    history_->setMinimumHeight(
        stacked_ ? int(M::stackedSideMinimumHeight - M::serverCardHeight - speedtestPageSideCardSpacing) : 0);
    layout()->addWidget(frame);
    // At once: the old frame still names the cards and would place them again.
    delete frame_;
    frame_ = frame;
    if (overlay_) overlay_->raise();
}

void SpeedtestPageView::setStacked(bool stacked) {
    if (stacked == stacked_) return;
    stacked_ = stacked;
    layOut();
}

void SpeedtestPageView::refresh() {
    if (!model_) return;
    gauge_->setState(model_->state());
    overlay_->setState(model_->state());
}

void SpeedtestPageView::appear() {
    if (appeared_ || !model_) return;
    appeared_ = true;
    appearTask_ = spawn([model = model_] { return model->appear(); }, this);
}

void SpeedtestPageView::disappear() {
    if (!appeared_) return;
    appeared_ = false;
    if (appearTask_) appearTask_->cancel();
    appearTask_.reset();
    if (model_) model_->disappear();
}

bool SpeedtestPageView::event(QEvent* event) {
    // A minimised window's hide and show come from the window system.
    if (!event->spontaneous()) {
        if (event->type() == QEvent::Show) appear();
        if (event->type() == QEvent::Hide) disappear();
    }
    return QWidget::event(event);
}

}  // namespace qiv
