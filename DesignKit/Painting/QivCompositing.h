#pragma once

#include <optional>

namespace qiv::QivCompositing {

// Whether the window system blends translucent windows over what lies beneath.
// On X11 that takes a compositing manager (the owner of the selection
// "_NET_WM_CM_S<screen>"); without one the clear pixels of a translucent
// window show black, so such a window is drawn opaque instead. Every other
// window system composites. Asks the server on every call (one round trip):
// a compositor may start or stop while the application runs.
bool isActive();

// Makes isActive() answer `answer` until called with none (tests of both looks).
void setAnswerForTests(std::optional<bool> answer);

}  // namespace qiv::QivCompositing
