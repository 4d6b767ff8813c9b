#pragma once

#include "VPNFeature/Model/ServerListTarget.h"

#include <functional>

class QWidget;

namespace qiv {

class VPNHomeModel;

// Screens the VPN page can be given in place of its own, each made for the
// model and the stacked flag; the page takes ownership. Without a home screen
// the page shows VPNHomeView; a node screen that is none (the node screens
// are not built yet) shows a stand-in naming its page.
struct VPNPageScreens {
    using Screen = std::function<QWidget*(VPNHomeModel& model, bool stacked)>;

    Screen home;
    Screen nodeList;
    Screen provincePage;
    std::function<QWidget*(VPNHomeModel& model, const ServerListTarget& target, bool stacked)> serverList;
};

}  // namespace qiv
