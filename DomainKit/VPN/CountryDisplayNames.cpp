#include "DomainKit/VPN/CountryDisplayNames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qiv {
namespace {

// Looked up by code; the table is small enough for a linear search.
constexpr std::array<std::pair<std::string_view, std::string_view>, 60> builtInNames{{
    {"AE", "阿联酋"},   {"AR", "阿根廷"},     {"AT", "奥地利"},     {"AU", "澳大利亚"}, {"BE", "比利时"},
    {"BR", "巴西"},     {"CA", "加拿大"},     {"CH", "瑞士"},       {"CL", "智利"},     {"CN", "中国大陆"},
    {"CO", "哥伦比亚"}, {"CZ", "捷克"},       {"DE", "德国"},       {"DK", "丹麦"},     {"EG", "埃及"},
    {"ES", "西班牙"},   {"FI", "芬兰"},       {"FR", "法国"},       {"GB", "英国"},     {"GR", "希腊"},
    {"HK", "中国香港"}, {"HU", "匈牙利"},     {"ID", "印度尼西亚"}, {"IE", "爱尔兰"},   {"IL", "以色列"},
    {"IN", "印度"},     {"IS", "冰岛"},       {"IT", "意大利"},     {"JP", "日本"},     {"KH", "柬埔寨"},
    {"KR", "韩国"},     {"KZ", "哈萨克斯坦"}, {"LU", "卢森堡"},     {"MO", "中国澳门"}, {"MX", "墨西哥"},
    {"MY", "马来西亚"}, {"NG", "尼日利亚"},   {"NL", "荷兰"},       {"NO", "挪威"},     {"NZ", "新西兰"},
    {"PE", "秘鲁"},     {"PH", "菲律宾"},     {"PK", "巴基斯坦"},   {"PL", "波兰"},     {"PT", "葡萄牙"},
    {"RO", "罗马尼亚"}, {"RU", "俄罗斯"},     {"SA", "沙特阿拉伯"}, {"SE", "瑞典"},     {"SG", "新加坡"},
    {"TH", "泰国"},     {"TR", "土耳其"},     {"TW", "中国台湾"},   {"UA", "乌克兰"},   {"US", "美国"},
    {"UY", "乌拉圭"},   {"VN", "越南"},       {"ZA", "南非"},       {"KE", "肯尼亚"},   {"BD", "孟加拉国"},
}};

}  // namespace

std::optional<std::string_view> CountryDisplayNames::builtInName(std::string_view countryCode) {
    if (countryCode.size() != 2) return std::nullopt;
    std::string upper(countryCode);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const auto found =
        std::find_if(builtInNames.begin(), builtInNames.end(), [&](const auto& entry) { return entry.first == upper; });
    if (found == builtInNames.end()) return std::nullopt;
    return found->second;
}

std::string CountryDisplayNames::name(std::string_view countryCode, const std::optional<std::string>& localized) {
    if (localized && !localized->empty()) return *localized;
    if (const auto builtIn = builtInName(countryCode)) return std::string(*builtIn);
    return std::string(countryCode);
}

}  // namespace qiv
