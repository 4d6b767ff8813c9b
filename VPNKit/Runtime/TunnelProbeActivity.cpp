#include "VPNKit/Runtime/TunnelProbeActivity.h"

#include <algorithm>

namespace qiv {

bool TunnelProbeActivity::isBusy() const {
    const std::lock_guard guard(lock_);
    return running_ >= 1 || now_() < busyUntil_;
}

void TunnelProbeActivity::begin() {
    const std::lock_guard guard(lock_);
    ++running_;
}

void TunnelProbeActivity::end(double hold) {
    const std::lock_guard guard(lock_);
    running_ = std::max(0, running_ - 1);
    busyUntil_ = std::max(busyUntil_, now_() + std::max(0.0, hold));
}

}  // namespace qiv
