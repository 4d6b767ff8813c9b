#include "DomainKit/VPN/NodeUseCases.h"

#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<Node> PinNodeUseCase::operator()(std::string nodeId, CancelToken token) {
    PinNodeResult result = co_await nodes_.pin(PinTarget{PinScope::Node, std::move(nodeId)}, token);
    co_return std::move(result.node);
}

QCoro::Task<PinNodeResult> PinRegionUseCase::pinCountry(std::string countryCode, CancelToken token) {
    bool valid = countryCode.size() == 2;
    for (char& c : countryCode) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') valid = false;
    }
    if (!valid) throw DomainError::validation(invalidCountryMessage);
    co_return co_await nodes_.pin(PinTarget{PinScope::Country, std::move(countryCode)}, token);
}

QCoro::Task<PinNodeResult> PinRegionUseCase::pinProvince(std::string provinceCode, CancelToken token) {
    co_return co_await nodes_.pin(PinTarget{PinScope::Province, std::move(provinceCode)}, token);
}

}  // namespace qiv
