#pragma once

namespace qiv {

// The shell commands that drive the VPN connection; the shell maps its own
// commands onto these and routes every other command elsewhere.
enum class ConnectionCommand {
    ToggleConnection,
    SwitchToAutoFastest,
};

}  // namespace qiv
