#include "BrowserFeature/WebEngine/PageBoxFlood.h"

namespace qiv {

bool PageBoxFlood::unseen(double now) {
    if (isFlood()) return true;
    run_ = run_ > 0 && now - last_ <= gap ? run_ + 1 : 1;
    last_ = now;
    return isFlood();
}

void PageBoxFlood::seen() {
    if (!isFlood()) run_ = 0;
}

void PageBoxFlood::reset() {
    run_ = 0;
}

}  // namespace qiv
