#include "VPNFeature/Views/Home/RightColumn.h"

#include "DesignKit/Views/QivCardSurface.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Views/Home/FrequentNodesCard.h"
#include "VPNFeature/Views/Home/NetworkCardView.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLayout>

namespace qiv {

namespace {

constexpr int networkHeight = int(VPNMetrics::networkCardHeight);
constexpr int gap = int(VPNMetrics::rightCardSpacing);

}  // namespace

RightColumn::RightColumn(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QWidget(parent) {
    network_ = new NetworkCardView(connection, nodeChoice, this);
    frequent_ = new FrequentNodesCard(nodeChoice, this);
    frequent_->installEventFilter(this);
    for (QWidget* card : {static_cast<QWidget*>(network_), static_cast<QWidget*>(frequent_)}) {
        QivCardSurface::attachShadow(*card, VPNMetrics::sideCardRadius, QivShadows::card());
    }
    place();
}

QSize RightColumn::sizeHint() const {
    return {int(VPNMetrics::homeRightColumnWidth), networkHeight + gap + frequent_->sizeHint().height()};
}

QSize RightColumn::minimumSizeHint() const { return {0, networkHeight + gap}; }

void RightColumn::place() {
    network_->setGeometry(0, 0, width(), networkHeight);
    frequent_->setGeometry(0, networkHeight + gap, width(), std::max(0, height() - networkHeight - gap));
}

void RightColumn::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

bool RightColumn::eventFilter(QObject* watched, QEvent* event) {
    // The recent-places card's rows changed: the natural height did too.
    if (watched == frequent_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::eventFilter(watched, event);
}

}  // namespace qiv
