#pragma once

#include "VPNFeature/Model/ServerListTarget.h"

#include <functional>

class QWidget;

namespace qiv {

class VPNHomeModel;

// The screens the VPN page can show, each made for the model and the
// stacked flag; the page takes ownership. The home screen is required; a
// node screen that is none shows a stand-in naming its page.
struct VPNPageScreens {
    using Screen = std::function<QWidget*(VPNHomeModel& model, bool stacked)>;

    Screen home;
    Screen nodeList;
    Screen provincePage;
    std::function<QWidget*(VPNHomeModel& model, const ServerListTarget& target, bool stacked)> serverList;
};

}  // namespace qiv
