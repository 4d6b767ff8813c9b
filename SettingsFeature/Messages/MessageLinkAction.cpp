#include "SettingsFeature/Messages/MessageLinkAction.h"

namespace qiv {

bool MessageLinkAction::operator==(const MessageLinkAction& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Frame: return frame_ == other.frame_;
        case Kind::Sidebar: return destination_ == other.destination_;
        case Kind::BrowserInput: return text_ == other.text_;
        case Kind::External: return url_ == other.url_;
    }
    return false;
}

}  // namespace qiv
