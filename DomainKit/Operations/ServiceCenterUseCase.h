#pragma once

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Operations/OperationsContent.h"
#include "DomainKit/Operations/OperationsContentKind.h"
#include "DomainKit/Operations/OperationsContentPage.h"
#include "DomainKit/Operations/OperationsRepository.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

namespace qiv {

// Notices, FAQs and campaigns page by page, and marking a notice read. No
// state beyond its fields; the repository must outlive every call.
class ServiceCenterUseCase {
public:
    using MakeKey = std::function<std::string()>;

    // `makeKey` must be callable from any thread.
    ServiceCenterUseCase(OperationsRepository& operations, MakeKey makeKey)
        : operations_(operations), makeKey_(std::move(makeKey)) {}

    // The page as the server sent it; an empty cursor asks for the first.
    QCoro::Task<OperationsContentPage> load(OperationsContentKind kind, std::string after,
                                            CancelToken token = {}) const;
    // The item read. One already read comes back as it is and nothing is
    // sent; an absent read flag counts as unread. Each send has a key of its own.
    QCoro::Task<OperationsContent> markRead(OperationsContent item, CancelToken token = {}) const;

private:
    OperationsRepository& operations_;
    MakeKey makeKey_;
};

}  // namespace qiv
