#include "VPNFeature/Views/Nodes/CurrentLineCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Nodes/StatCell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

QivElidedLabel* currentLineCardText(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new QivElidedLabel(QString(), {.tooltip = QivElidedLabel::Tooltip::None}, parent);
    qivTextStyle(*label, style);
    qivForeground(*label, colour);
    return label;
}

}  // namespace

CurrentLineCard::CurrentLineCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : QWidget(parent), connection_(connection), nodeChoice_(nodeChoice) {
    setObjectName(QStringLiteral("vpn.nodes.currentLine"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(padding), int(padding), int(padding), int(padding));
    stack->setSpacing(int(spacing));

    stack->addWidget(makeVPNLabel(QString::fromUtf8(VPNStrings::currentLineTitle), QivTypography::cardTitle,
                                  QivColors::Text::primary, this));

    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    badge_ = new FlagBadge(std::nullopt, badgeSize, this);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = currentLineCardText(QivTypography::pageTitle, QivColors::Text::primary, this);
    title_->setObjectName(QStringLiteral("lineTitle"));
    assigned_ = currentLineCardText(QivTypography::caption, QivColors::Text::secondary, this);
    assigned_->setObjectName(QStringLiteral("assigned"));
    texts->addWidget(title_);
    texts->addWidget(assigned_);
    line->addLayout(texts, 1);
    stack->addLayout(line);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(8);
    latency_ = new StatCell(QString(), QString::fromUtf8(VPNStrings::referenceLatency), this);
    latency_->setObjectName(QStringLiteral("latency"));
    route_ = new StatCell(QString(), QString::fromUtf8(VPNStrings::routeLabel), this);
    route_->setObjectName(QStringLiteral("route"));
    stats->addWidget(latency_, 1);
    stats->addWidget(route_, 1);
    stack->addLayout(stats);

    speedtest_ = new QivButton(QString::fromUtf8(VPNStrings::speedtest), QivButtonStyle::secondary(buttonHeight), this);
    speedtest_->setObjectName(QStringLiteral("vpn.nodes.speedtest"));
    speedtest_->setToolTip(QString::fromUtf8(VPNStrings::speedtestHelp));
    connect(speedtest_, &QAbstractButton::clicked, this, [this] { nodeChoice_.navigate(DesignFrame::M31); });
    stack->addWidget(speedtest_);

    refresh();
    connect(&connection_, &VPNConnectionModel::changed, this, &CurrentLineCard::refresh);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &CurrentLineCard::refresh);
}

QString CurrentLineCard::latencyText(const VPNConnectionState& c) {
    if (!c.activeNode || !c.activeNode->latencyMs) return QStringLiteral("--");
    return QString::number(*c.activeNode->latencyMs) + QStringLiteral("ms");
}

QString CurrentLineCard::routeText(const VPNConnectionState& c) {
    const bool inbound =
        c.activeNode ? c.activeNode->routeType == RouteType::InboundCN : c.scope == ProtectionScope::InboundCN;
    return inbound ? QString::fromUtf8(VPNStrings::routeInbound) : QString::fromUtf8(VPNStrings::routeOutbound);
}

QString CurrentLineCard::assignedText(const VPNConnectionState& c) {
    if (!c.phase.is(VPNConnectionPhase::Kind::Connected)) return QString::fromUtf8(VPNStrings::assignedAfterConnecting);
    if (!c.activeNode) return QString::fromUtf8(VPNStrings::lineConnected);
    return QString::fromUtf8(VPNStrings::assignedPrefix) + QString::fromStdString(c.activeNode->name);
}

QString CurrentLineCard::lineTitle(const NodePill& pill) {
    return pill.kind() == NodePill::Kind::Region ? pill.label() : QString::fromUtf8(VPNStrings::autoFastest);
}

std::optional<std::string> CurrentLineCard::lineFlag(const NodePill& pill) {
    return pill.kind() == NodePill::Kind::Region ? pill.countryCode() : std::nullopt;
}

void CurrentLineCard::refresh() {
    const VPNConnectionState& c = connection_.state();
    const NodePill pill = VPNHomePresentation::nodePill(c, nodeChoice_.state());
    badge_->setCountryCode(lineFlag(pill));
    title_->setText(lineTitle(pill));
    assigned_->setText(assignedText(c));
    latency_->set(latencyText(c), QString::fromUtf8(VPNStrings::referenceLatency));
    route_->set(routeText(c), QString::fromUtf8(VPNStrings::routeLabel));
}

void CurrentLineCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
