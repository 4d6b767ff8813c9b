#include "VPNFeature/State/VPNPrompt.h"

namespace qiv {

QString VPNPrompt::id() const {
    switch (kind_) {
        case Kind::PinnedServerProblem: return QStringLiteral("pinned:") + title_;
        case Kind::Reconnect: return QStringLiteral("reconnect:") + (pending_ ? pending_->title : QString());
        case Kind::AuthorizationGuide: return QStringLiteral("authorization");
        case Kind::ConnectionInvalid: return QStringLiteral("connection_invalid");
        case Kind::IPProtection: return QStringLiteral("ip_protection");
    }
    return {};
}

}  // namespace qiv
