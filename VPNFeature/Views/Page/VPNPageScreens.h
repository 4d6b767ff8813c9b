#pragma once

#include "VPNFeature/State/ServerListTarget.h"

#include <functional>

class QWidget;

namespace qiv {

class VPNConnectionModel;
class VPNNodeChoiceModel;

// Screens the VPN page can be given in place of its own (tests give their
// own), each made for the model(s) it draws and the stacked flag; the page
// takes ownership. A screen that is none is the page's own.
struct VPNPageScreens {
    using WholeScreen =
        std::function<QWidget*(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked)>;

    WholeScreen home;
    WholeScreen nodeList;
    std::function<QWidget*(VPNNodeChoiceModel& nodeChoice, bool stacked)> provincePage;
    std::function<QWidget*(VPNNodeChoiceModel& nodeChoice, const ServerListTarget& target, bool stacked)> serverList;
};

}  // namespace qiv
