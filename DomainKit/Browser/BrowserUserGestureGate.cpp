#include "DomainKit/Browser/BrowserUserGestureGate.h"

namespace qiv {

void BrowserUserGestureGate::recordInput(double at) {
    lastInput_ = at;
    pressInProgress_ = false;
}

void BrowserUserGestureGate::recordPress(double at) {
    lastInput_ = at;
    pressInProgress_ = true;
}

void BrowserUserGestureGate::recordRelease(double at) {
    const bool pressed = pressInProgress_;
    pressInProgress_ = false;
    if (pressed && !lastInput_) return;
    lastInput_ = at;
}

bool BrowserUserGestureGate::consume(double now) {
    if (!lastInput_ || *lastInput_ > now || now - *lastInput_ > window) return false;
    lastInput_.reset();
    return true;
}

}  // namespace qiv
