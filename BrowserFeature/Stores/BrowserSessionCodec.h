#pragma once

#include "DomainKit/Browser/BrowserTabGroup.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// The bytes of "tabs.json" for the normal tabs, and back. Written compactly
// with keys in ascending order and whole-second dates; read tolerantly: single
// unusable tabs are dropped, and anything else unusable reads as none.
class BrowserSessionCodec {
public:
    BrowserSessionCodec() = delete;

    static constexpr std::int64_t currentVersion = 1;
    // Titles are kept to this many user-perceived characters when read.
    static constexpr std::size_t maxTitleLength = 200;

    class CodecError : public std::exception {
    public:
        enum class Kind { IncognitoNotPersistable };
        Kind kind() const noexcept { return Kind::IncognitoNotPersistable; }
        const char* what() const noexcept override { return "incognito tabs are never persisted"; }
    };

    // Throws CodecError for an incognito group.
    static std::string encode(const BrowserTabGroup& group);
    // Never throws. At most max(maxTabs, 1) tabs; the stored active tab when it
    // was kept, otherwise the last kept one.
    static std::optional<BrowserTabGroup> decode(std::string_view bytes, std::int64_t maxTabs);
};

}  // namespace qiv
