#include "DataKit/API/HTTPTransport.h"

#include <algorithm>
#include <cctype>

namespace qiv {

std::optional<std::string> findHeader(const HTTPHeaders& headers, std::string_view name) {
    const auto sameName = [name](const auto& header) {
        return header.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), header.first.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto it = std::find_if(headers.begin(), headers.end(), sameName);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

}  // namespace qiv
