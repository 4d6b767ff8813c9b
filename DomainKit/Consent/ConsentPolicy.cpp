#include "DomainKit/Consent/ConsentPolicy.h"

#include <algorithm>
#include <set>

namespace qiv {

bool ConsentPolicy::isValidVersion(std::string_view version) {
    if (version.empty() || version.size() > versionMaxLength) return false;
    return std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
               c == '_';
    });
}

std::optional<std::string> ConsentPolicy::validationProblem(const std::vector<ConsentRecord>& records) {
    if (records.empty() || records.size() > maxItems) return "同意记录条数不正确";
    std::set<std::string> seen;
    for (const ConsentRecord& record : records) {
        if (!record.document()) return "不支持的同意项";
        if (!seen.insert(record.doc).second) return "同意项重复";
        if (!isValidVersion(record.version)) return "协议版本号不正确";
    }
    return std::nullopt;
}

}  // namespace qiv
