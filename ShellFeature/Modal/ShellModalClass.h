#pragma once

namespace qiv {

// The class of a window-modal layer, lowest priority first; a higher class
// wins the window.
enum class ShellModalClass {
    Promotion,   // pop-up announcements; the only class dismissed when it loses the window
    Connection,  // the VPN page's connection prompts
};

}  // namespace qiv
