#pragma once

#include "VPNFeature/Model/VPNPageWindow.h"

namespace qiv::test {

// A page window whose state the test sets; `sendEvent()` sends the window event.
class FakePageWindow final : public VPNPageWindow {
public:
    bool visible = true;
    bool minimized = false;

    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    void sendEvent() { Q_EMIT mayHaveComeIntoView(); }
};

}  // namespace qiv::test
