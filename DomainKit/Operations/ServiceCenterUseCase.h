#pragma once

#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentKind.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsRepository.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>

namespace qiv {

// Content pages (notices, FAQs, campaigns) and the read mark of a notice.
// Holds no state beyond its fields; failures pass through as DomainError.
class ServiceCenterUseCase {
public:
    using MakeKey = std::function<std::string()>;

    ServiceCenterUseCase(std::shared_ptr<OperationsRepository> operations, MakeKey makeKey)
        : operations_(std::move(operations)), makeKey_(std::move(makeKey)) {}

    // The page after `cursor`; an empty cursor asks for the first one.
    QCoro::Task<OperationsContentPage> load(OperationsContentKind kind, std::string cursor) const;
    // A notice already read comes back unchanged without a request; otherwise
    // the read mark goes out under a fresh key and the read copy comes back.
    QCoro::Task<OperationsContent> markRead(OperationsContent item) const;

private:
    std::shared_ptr<OperationsRepository> operations_;
    MakeKey makeKey_;
};

}  // namespace qiv
