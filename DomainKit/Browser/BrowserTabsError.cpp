#include "DomainKit/Browser/BrowserTabsError.h"

namespace qiv {

BrowserTabsError BrowserTabsError::limitExceeded(BrowserScope scope, int limit) {
    return BrowserTabsError(Kind::LimitExceeded, scope, limit, {});
}

BrowserTabsError BrowserTabsError::tabNotFound(std::string id) {
    return BrowserTabsError(Kind::TabNotFound, BrowserScope::Normal, 0, std::move(id));
}

BrowserTabsError BrowserTabsError::duplicateID(std::string id) {
    return BrowserTabsError(Kind::DuplicateID, BrowserScope::Normal, 0, std::move(id));
}

BrowserTabsError BrowserTabsError::invalid(std::string message) {
    return BrowserTabsError(Kind::Invalid, BrowserScope::Normal, 0, std::move(message));
}

const char* BrowserTabsError::what() const noexcept {
    switch (kind_) {
        case Kind::LimitExceeded: return "标签数量超过上限。";
        case Kind::TabNotFound: return "标签不存在。";
        case Kind::DuplicateID: return "标签 ID 重复。";
        case Kind::Invalid: return text_.c_str();
    }
    return "";
}

}  // namespace qiv
