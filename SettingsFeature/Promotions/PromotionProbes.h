#pragma once

#include "CoreKit/Async/Clock.h"

#include <optional>

namespace qiv {

// What the promotions ask of the desktop before they show: whether the
// application is in front, whether the user is typing, whether a modal layer
// of ours (a sheet, a modal card, a dialog, the login window) is on screen,
// whether a field of ours holds text the user typed and has not sent, how
// long ago the last key or click was, and how long ago such a layer last left
// the screen. The main window's visibility comes from the shell's modal host.
// Main thread.
class PromotionProbes {
public:
    virtual ~PromotionProbes() = default;
    virtual bool isApplicationActive() const = 0;
    virtual bool isUserTyping() const = 0;
    virtual bool showsModalLayer() const = 0;
    virtual bool holdsUnsentText() const = 0;
    // Nothing before the first key or click.
    virtual std::optional<Nanoseconds> sinceLastInput() const = 0;
    // Nothing before the first layer went.
    virtual std::optional<Nanoseconds> sinceLayerGone() const = 0;
};

}  // namespace qiv
