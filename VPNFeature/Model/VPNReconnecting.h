#pragma once

#include "VPNFeature/State/PendingPin.h"

namespace qiv {

// How the node choice asks for a new place to be used: the connection side
// decides, by where the connection stands, whether the pin runs at once,
// waits for the user's yes to reconnect, or is dropped, and connects after
// it when asked.
class VPNReconnecting {
public:
    virtual ~VPNReconnecting() = default;

    virtual void reconnectTo(PendingPin pending, bool connectAfterPin) = 0;
};

}  // namespace qiv
