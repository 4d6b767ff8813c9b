#include "VPNFeature/Presentation/FlagEmoji.h"

#include "CoreKit/Unicode.h"

namespace qiv {

namespace {

constexpr char32_t regionalIndicatorOffset = 127397;  // U+1F1E6 - 'A'

}  // namespace

const std::set<std::string>& FlagEmoji::regionBadgeCodes() {
    static const std::set<std::string> codes{"HK", "TW", "MO"};
    return codes;
}

std::optional<QString> FlagEmoji::of(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    const std::string upper = unicode::uppercased(*code);
    const std::u32string scalars = unicode::toScalars(upper);
    if (scalars.size() != 2 || regionBadgeCodes().contains(upper)) return std::nullopt;
    std::u32string flag;
    for (char32_t letter : scalars) {
        if (letter < U'A' || letter > U'Z') return std::nullopt;
        flag.push_back(letter + regionalIndicatorOffset);
    }
    return QString::fromStdString(unicode::fromScalars(flag));
}

std::optional<QString> FlagEmoji::menuBarFlag(const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    if (auto flag = of(code)) return flag;
    const std::string upper = unicode::uppercased(*code);
    if (regionBadgeCodes().contains(upper)) return QString::fromStdString(upper);
    return std::nullopt;
}

}  // namespace qiv
