#pragma once

#include "VPNFeature/Model/ServerListTarget.h"

#include <functional>

class QWidget;

namespace qiv {

class VPNConnectionModel;
class VPNNodeChoiceModel;

// Screens the VPN page can be given in place of its own, each made for the
// model(s) it draws and the stacked flag; the page takes ownership. The home
// screen draws the connection and the node choice, the node screens the node
// choice alone. Without a home screen the page shows VPNHomeView; a node
// screen that is none (the node screens are not built yet) shows a stand-in
// naming its page.
struct VPNPageScreens {
    using NodeScreen = std::function<QWidget*(VPNNodeChoiceModel& nodeChoice, bool stacked)>;

    std::function<QWidget*(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked)> home;
    NodeScreen nodeList;
    NodeScreen provincePage;
    std::function<QWidget*(VPNNodeChoiceModel& nodeChoice, const ServerListTarget& target, bool stacked)> serverList;
};

}  // namespace qiv
