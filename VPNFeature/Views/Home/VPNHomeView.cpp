#include "VPNFeature/Views/Home/VPNHomeView.h"

#include "VPNFeature/Views/Home/FeatureRow.h"
#include "VPNFeature/Views/Home/HeroCard.h"
#include "VPNFeature/Views/Home/RightColumn.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>

namespace qiv {

VPNHomeView::VPNHomeView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked, QWidget* parent)
    : QWidget(parent), stacked_(stacked) {
    setObjectName(QStringLiteral("vpn.home"));
    const int spacing = int(VPNMetrics::columnSpacing);
    if (stacked_) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget;
        content->setAutoFillBackground(false);
        auto* stack = new QVBoxLayout(content);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(spacing);
        hero_ = new HeroCard(connection, nodeChoice, content);
        hero_->setFixedHeight(int(stackedHeroHeight));
        column_ = new RightColumn(connection, nodeChoice, content);
        column_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        stack->addWidget(hero_);
        stack->addWidget(column_);
        stack->addStretch(1);
        scroll_->setWidget(content);
        outer->addWidget(scroll_);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(spacing);
        hero_ = new HeroCard(connection, nodeChoice, this);
        column_ = new RightColumn(connection, nodeChoice, this);
        column_->setFixedWidth(int(VPNMetrics::homeRightColumnWidth));
        column_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row->addWidget(hero_, 1);
        row->addWidget(column_);
    }
}

void VPNHomeView::refresh() { hero_->featureRow()->refresh(); }

}  // namespace qiv
