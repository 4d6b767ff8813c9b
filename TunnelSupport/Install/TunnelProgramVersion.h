#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qiv {

// A tunnel program's version as its manifest declares it: the build number
// and the version shown to people. Copies are compared as exact texts.
struct TunnelProgramVersion {
    std::string bundleVersion;
    std::string shortVersion;

    // Either text as a manifest may give it: 1 to 64 visible ASCII characters
    // (no blank, no line break, no control character), so it reads back and
    // prints as one short word.
    static constexpr std::size_t maxTextBytes = 64;
    static bool isUsableText(std::string_view text) {
        if (text.empty() || text.size() > maxTextBytes) return false;
        for (const char c : text)
            if (c < '!' || c > '~') return false;
        return true;
    }

    // "1.4.0(112)": the short version, then the build number in parentheses.
    std::string description() const { return shortVersion + "(" + bundleVersion + ")"; }

    bool operator==(const TunnelProgramVersion&) const = default;
};

}  // namespace qiv
