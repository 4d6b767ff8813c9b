#pragma once

#include "CoreKit/Async/Clock.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <functional>

namespace qiv {

// What the VPN models are built with beside their services: where their time
// comes from and what they ask of the application around them. One bundle
// for both models; each reads its own share. Any field left empty keeps a
// model usable alone (the default in each comment). The composition builds
// the models before the shell's pieces they ask, so its closures forward to
// what exists at the time of the call. Main thread.
struct VPNModelHooks {
    // The page's time (the timer texts) and the monotonic time of the power
    // button's debounce and of a prompt held back while the user types. None:
    // the system's clock. Must outlive the models.
    const Clock* clock = nullptr;
    // Waits between typing rechecks. None: a timer. Must outlive the models.
    Sleeper* sleeper = nullptr;

    // ---- the connection
    // Brings the VPN page forward for a prompt. None: nothing.
    std::function<void()> requestAttention;
    // Brings the main window forward for a prompt shown in its modal layer. None: nothing.
    std::function<void()> requestWindowAttention;
    // Whether the application is the active one. None: always.
    std::function<bool()> isAppActive;
    // Whether connection commands may run now (the account allows them). None: always.
    std::function<bool()> permitsConnection;
    // Whether the VPN page is in view. None: always, until the connection is
    // told to answer from its page visibility.
    std::function<bool()> isVPNPageInView;
    // Whether the user is typing into editable text. None: never.
    std::function<bool()> isUserTyping;

    // ---- the node choice
    // Opens a page of the VPN feature. None: nothing.
    std::function<void(DesignFrame)> navigate;
};

}  // namespace qiv
