#include "DomainKit/Operations/ServiceCenterUseCase.h"

namespace qiv {

QCoro::Task<OperationsContentPage> ServiceCenterUseCase::load(OperationsContentKind kind, std::string after,
                                                              CancelToken token) const {
    co_return co_await operations_.content(kind, std::move(after), std::move(token));
}

QCoro::Task<OperationsContent> ServiceCenterUseCase::markRead(OperationsContent item, CancelToken token) const {
    if (item.read == true) co_return item;
    co_await operations_.readNotice(item.id, makeKey_(), std::move(token));
    co_return item.markedRead();
}

}  // namespace qiv
