#include "VPNFeature/Views/Nodes/CurrentLineCard.h"

#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/Presentation/VPNHomePresentation.h"
#include "VPNFeature/VPNStrings.h"
#include "VPNFeature/Views/Common/VPNLabel.h"
#include "VPNFeature/Views/Flags/FlagBadge.h"
#include "VPNFeature/Views/Kit/ElidedLabel.h"
#include "VPNFeature/Views/Kit/VPNButtonStyle.h"
#include "VPNFeature/Views/Kit/VPNMetrics.h"
#include "VPNFeature/Views/Nodes/StatCell.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

namespace qiv {

namespace {

ElidedLabel* currentLineCardText(const QivTextStyle& style, QivColorToken colour, QWidget* parent) {
    auto* label = new ElidedLabel(QString(), parent);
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

    stack->addWidget(
        makeVPNLabel(QStringLiteral("当前线路"), QivTypography::cardTitle, QivColors::Text::primary, this));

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
    latency_ = new StatCell(QString(), QStringLiteral("参考延迟"), this);
    latency_->setObjectName(QStringLiteral("latency"));
    route_ = new StatCell(QString(), QStringLiteral("线路"), this);
    route_->setObjectName(QStringLiteral("route"));
    stats->addWidget(latency_, 1);
    stats->addWidget(route_, 1);
    stack->addLayout(stats);

    speedtest_ = new QivButton(QStringLiteral("网络测速"), VPNSecondaryButtonStyle{buttonHeight}, this);
    speedtest_->setObjectName(QStringLiteral("vpn.nodes.speedtest"));
    speedtest_->setToolTip(QStringLiteral("测试当前网络的下载、上传速度与丢包"));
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
    return inbound ? QStringLiteral("回国") : QStringLiteral("出海");
}

QString CurrentLineCard::assignedText(const VPNConnectionState& c) {
    if (!c.phase.is(VPNConnectionPhase::Kind::Connected)) return QStringLiteral("连接后分配服务器");
    if (!c.activeNode) return QStringLiteral("已连接");
    return QStringLiteral("已分配 ") + QString::fromStdString(c.activeNode->name);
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
    latency_->set(latencyText(c), QStringLiteral("参考延迟"));
    route_->set(routeText(c), QStringLiteral("线路"));
}

void CurrentLineCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QivCardSurface{VPNMetrics::sideCardRadius, QivColors::Background::card}.paintFill(painter, QRectF(rect()));
}

}  // namespace qiv
