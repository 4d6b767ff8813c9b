#include "VPNFeature/Views/Nodes/AutoCard.h"

#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"

namespace qiv {

AutoCard::AutoCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : AutoChoiceRow(cardStyle(), QStringLiteral("自动极速"), parent), connection_(connection), nodeChoice_(nodeChoice) {
    setObjectName(QStringLiteral("vpn.nodes.auto"));
    connect(this, &QAbstractButton::clicked, this, [this] { nodeChoice_.selectAuto(); });
    connect(&connection_, &VPNConnectionModel::changed, this, &AutoCard::refresh);
    connect(&nodeChoice_, &VPNNodeChoiceModel::changed, this, &AutoCard::refresh);
    refresh();
}

bool AutoCard::isSelected(const VPNNodeChoiceState& places) {
    return !places.pinnedScope();
}

QString AutoCard::subtitle(const VPNConnectionState& line, const VPNNodeChoiceState& places) {
    QString text = QStringLiteral("自动为你匹配速度最快的线路");
    if (line.phase.is(VPNConnectionPhase::Kind::Connected) && isSelected(places) && line.activeNode)
        text += QStringLiteral(" · 当前分配 ") + places.placeLabel(*line.activeNode);
    return text;
}

AutoCard::Mark AutoCard::mark(const VPNNodeChoiceState& places) {
    return AutoChoiceRow::mark(isSelected(places), places.pinningId == QStringLiteral("auto"));
}

QString AutoCard::spokenLabel(const VPNNodeChoiceState& places) {
    return isSelected(places) ? QStringLiteral("自动极速，已选中") : QStringLiteral("自动极速");
}

void AutoCard::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    setSubtitle(subtitle(connection_.state(), places));
    setSpokenLabel(spokenLabel(places));
    set(isSelected(places), places.pinningId == QStringLiteral("auto"), places.pinningId.has_value());
}

}  // namespace qiv
