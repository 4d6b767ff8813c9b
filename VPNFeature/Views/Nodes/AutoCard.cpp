#include "VPNFeature/Views/Nodes/AutoCard.h"

#include "VPNFeature/Model/VPNConnectionModel.h"
#include "VPNFeature/Model/VPNNodeChoiceModel.h"
#include "VPNFeature/VPNStrings.h"

namespace qiv {

AutoCard::AutoCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent)
    : AutoChoiceRow(cardStyle(), QString::fromUtf8(VPNStrings::autoFastest), parent),
      connection_(connection),
      nodeChoice_(nodeChoice) {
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
    QString text = QString::fromUtf8(VPNStrings::nodeAutoSubtitle);
    if (line.phase.is(VPNConnectionPhase::Kind::Connected) && isSelected(places) && line.activeNode)
        text += QString::fromUtf8(VPNStrings::nodeAutoAssignedPrefix) + places.placeLabel(*line.activeNode);
    return text;
}

AutoCard::Mark AutoCard::mark(const VPNNodeChoiceState& places) {
    return AutoChoiceRow::mark(isSelected(places), places.pinningId == QStringLiteral("auto"));
}

QString AutoCard::spokenLabel(const VPNNodeChoiceState& places) {
    return isSelected(places) ? QString::fromUtf8(VPNStrings::nodeAutoSelected)
                              : QString::fromUtf8(VPNStrings::autoFastest);
}

void AutoCard::refresh() {
    const VPNNodeChoiceState& places = nodeChoice_.state();
    setSubtitle(subtitle(connection_.state(), places));
    setSpokenLabel(spokenLabel(places));
    set(isSelected(places), places.pinningId == QStringLiteral("auto"), places.pinningId.has_value());
}

}  // namespace qiv
