#include "CoreKit/BuildNumber.h"

namespace qiv::BuildNumber {

std::optional<std::int64_t> parse(std::optional<std::string_view> text) {
    if (!text || text->empty() || text->size() > 9) return std::nullopt;
    if (text->front() == '0') return std::nullopt;
    std::int64_t value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace qiv::BuildNumber
