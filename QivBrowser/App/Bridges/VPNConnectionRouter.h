#pragma once

#include "ShellFeature/State/ShellConnectionRouting.h"

#include <QtCore/QPointer>

namespace qiv {

class VPNHomeModel;

// The shell's connection commands carried out on the VPN models: the toggle
// is the power button's, the switch to automatic selection is the node
// choice's. What the VPN bridge installs in the shell (the session's gate
// then stands in front of it). Holds the model weakly. Main thread.
class VPNConnectionRouter final : public ShellConnectionRouting {
    Q_OBJECT

public:
    explicit VPNConnectionRouter(VPNHomeModel& model, QObject* parent = nullptr);

    // Whether the command was one of the two; false once the model is gone.
    bool perform(ShellCommand command) override;

private:
    QPointer<VPNHomeModel> model_;
};

}  // namespace qiv
