#include "DomainKit/Browser/BrowserDownloadGate.h"

namespace qiv {

void BrowserDownloadGate::recordActivation(double at) {
    lastActivation_ = at;
}

bool BrowserDownloadGate::hasActivation(double now) const {
    return lastActivation_ && *lastActivation_ <= now && now - *lastActivation_ <= activationWindow;
}

void BrowserDownloadGate::pageCommitted(bool userInitiated) {
    lastActivation_.reset();
    if (userInitiated) lastUnactivated_.reset();
}

bool BrowserDownloadGate::allow(double now, bool browserInitiated) {
    if (browserInitiated) return true;
    if (hasActivation(now)) {
        lastActivation_.reset();
        return true;
    }
    // A stamp in the future (the clock went back) does not hold anything up.
    if (lastUnactivated_ && *lastUnactivated_ <= now && now - *lastUnactivated_ < unactivatedInterval) return false;
    lastUnactivated_ = now;
    return true;
}

}  // namespace qiv
