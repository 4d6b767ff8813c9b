#pragma once

#include <QtCore/QString>

#include <optional>
#include <set>
#include <string>

namespace qiv {

// A country code as a flag of two regional indicator symbols. The codes of
// regionBadgeCodes get no flag and are shown by their letters; whether a font
// draws a flag is the view's concern.
struct FlagEmoji {
    static const std::set<std::string>& regionBadgeCodes();
    // None for a missing code, a code that is not two letters, or a badge code.
    static std::optional<QString> of(const std::optional<std::string>& code);
    // The flag, or a badge code's upper-case letters.
    static std::optional<QString> menuBarFlag(const std::optional<std::string>& code);
};

}  // namespace qiv
