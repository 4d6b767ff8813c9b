#pragma once

namespace qiv {

// Why the health check ends a tunnel: the node rejected the credential, the
// node is being withdrawn, or the node cannot be reached.
enum class TunnelHealthVerdict { Invalid, Retired, Unreachable };

}  // namespace qiv
