#include "DomainKit/VPN/TunnelDisconnectReason.h"

namespace qiv {

std::string TunnelDisconnectReason::noticeMessage() const {
    switch (kind_) {
        case Kind::ConnectionInvalid: return "连接已失效，请重新连接";
        case Kind::NodeRetired: return "服务器已下线，已为你断开";
        case Kind::NodeUnreachable: return "节点暂时连不上，已为你断开";
        case Kind::Other: return "连接已断开：" + text_;
    }
    return "连接已断开：" + text_;
}

}  // namespace qiv
