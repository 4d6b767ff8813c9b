#include "QivBrowser/App/Bridges/VPNConnectionRouter.h"

#include "VPNFeature/Model/VPNHomeModel.h"

namespace qiv {

VPNConnectionRouter::VPNConnectionRouter(VPNHomeModel& model, QObject* parent)
    : ShellConnectionRouting(parent), model_(&model) {}

bool VPNConnectionRouter::perform(ShellCommand command) {
    if (!model_) return false;
    switch (command) {
        case ShellCommand::ToggleConnection: model_->connection().toggleConnection(); return true;
        case ShellCommand::SwitchToAutoFastest: model_->nodeChoice().selectAuto(); return true;
        default: return false;
    }
}

}  // namespace qiv
