#include "VPNFeature/Views/Nodes/InboundCard.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace qiv {

InboundCard::InboundCard(VPNNodeChoiceModel& nodeChoice, QWidget* parent) : QWidget(parent), nodeChoice_(nodeChoice) {
    setObjectName(QStringLiteral("vpn.nodes.inbound"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    stack->setSpacing(int(spacing));

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new FlagBadge(std::string("CN"), badgeSize, this), 0, Qt::AlignVCenter);
    heading->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::inboundCardTitle), QivTypography::cardTitle,
                                    QivColors::Text::primary, this),
                       1);
    stack->addLayout(heading);

    description_ = makeVPNLabel(QString::fromUtf8(VPNStrings::inboundCardSubtitle), QivTypography::caption,
                                QivColors::Text::secondary, this, Qt::AlignLeft | Qt::AlignVCenter, true);
    description_->setObjectName(QStringLiteral("description"));
    stack->addWidget(description_);

    link_ = new QivButton(QString(), QivButtonStyle::link(QivColors::Brand::focus), this);
    link_->setObjectName(QStringLiteral("vpn.nodes.provinces"));
    connect(link_, &QAbstractButton::clicked, this, [this] { nodeChoice_.navigate(DesignFrame::M04); });
    stack->addWidget(link_, 0, Qt::AlignLeft);

    refresh();
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &InboundCard::refresh);
}

QString InboundCard::provinceLinkTitle(const VPNNodeChoiceState& places) {
    if (places.catalog) {
        for (const CountrySummary& country : places.catalog->countries) {
            if (country.countryCode != "CN") continue;
            if (!country.provinceCount) break;
            return QString::fromUtf8(VPNStrings::viewProvinceCount).arg(*country.provinceCount);
        }
    }
    return QString::fromUtf8(VPNStrings::viewProvincesArrow);
}

void InboundCard::refresh() {
    const QString title = provinceLinkTitle(nodeChoice_.state());
    if (link_->text() == title) return;
    link_->setText(title);
    link_->updateGeometry();
}

void InboundCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
