#pragma once

#include "VPNFeature/State/VPNConnectionState.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"

#include "VPNFeature/Views/Nodes/AutoChoiceRow.h"

namespace qiv {

class VPNConnectionModel;
class VPNNodeChoiceModel;

// "自动极速": the card that returns to the automatic fastest line. Selected
// exactly while nothing is pinned; its subtitle names the assigned place
// while connected. Holds nothing: everything is read again from the models
// on their `changed`. Disabled while any pin runs. The automatic row in the
// node list's style.
class AutoCard : public AutoChoiceRow {
    Q_OBJECT

public:
    using Mark = AutoChoiceRow::Mark;

    AutoCard(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, QWidget* parent = nullptr);

    // Derived from the models' states on every call.
    static bool isSelected(const VPNNodeChoiceState& places);
    static QString subtitle(const VPNConnectionState& line, const VPNNodeChoiceState& places);
    static Mark mark(const VPNNodeChoiceState& places);
    static QString spokenLabel(const VPNNodeChoiceState& places);
    using AutoChoiceRow::isSelected;
    using AutoChoiceRow::mark;

private:
    void refresh();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
};

}  // namespace qiv
