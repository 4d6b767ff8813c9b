#include "QivTunnel/Protocol/TunnelFrameError.h"

namespace qiv {

TunnelFrameError::TunnelFrameError(Kind kind, std::string detail)
    : std::runtime_error(std::move(detail)), kind_(kind) {}

}  // namespace qiv
