#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/VPN/NodeRepository.h"

#include <QCoro/QCoroTask>

#include <string>

namespace qiv {

// The node screens' use cases: each is one backend call through the node
// repository and throws its DomainError (or CancelledError).

class LoadNodeCatalogUseCase {
public:
    explicit LoadNodeCatalogUseCase(NodeRepository& nodes) : nodes_(nodes) {}
    QCoro::Task<NodeCatalog> operator()(CancelToken token = {}) { return nodes_.fetchCatalog(token); }

private:
    NodeRepository& nodes_;
};

class LoadNodeAreasUseCase {
public:
    explicit LoadNodeAreasUseCase(NodeRepository& nodes) : nodes_(nodes) {}
    QCoro::Task<NodeAreas> operator()(std::string countryCode, CancelToken token = {}) {
        return nodes_.fetchAreas(std::move(countryCode), token);
    }

private:
    NodeRepository& nodes_;
};

// Pins one node; the pinned node.
class PinNodeUseCase {
public:
    explicit PinNodeUseCase(NodeRepository& nodes) : nodes_(nodes) {}
    QCoro::Task<Node> operator()(std::string nodeId, CancelToken token = {});

private:
    NodeRepository& nodes_;
};

// Pins a country or a province of the inbound lines.
class PinRegionUseCase {
public:
    static constexpr const char* invalidCountryMessage = "国家或地区代码不正确";

    explicit PinRegionUseCase(NodeRepository& nodes) : nodes_(nodes) {}
    // A code that is not two ASCII letters is refused with `validation` before
    // any request; the code is sent in upper case.
    QCoro::Task<PinNodeResult> pinCountry(std::string countryCode, CancelToken token = {});
    QCoro::Task<PinNodeResult> pinProvince(std::string provinceCode, CancelToken token = {});

private:
    NodeRepository& nodes_;
};

class UnpinNodeUseCase {
public:
    explicit UnpinNodeUseCase(NodeRepository& nodes) : nodes_(nodes) {}
    QCoro::Task<void> operator()(CancelToken token = {}) { return nodes_.unpin(token); }

private:
    NodeRepository& nodes_;
};

}  // namespace qiv
