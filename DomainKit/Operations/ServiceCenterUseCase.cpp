#include "DomainKit/Operations/ServiceCenterUseCase.h"

namespace qiv {

QCoro::Task<OperationsContentPage> ServiceCenterUseCase::load(OperationsContentKind kind, std::string cursor) const {
    auto operations = operations_;
    co_return co_await operations->content(kind, std::move(cursor));
}

QCoro::Task<OperationsContent> ServiceCenterUseCase::markRead(OperationsContent item) const {
    if (item.read == true) co_return item;
    auto operations = operations_;
    std::string key = makeKey_();
    co_await operations->readNotice(item.id, std::move(key));
    item.read = true;
    co_return item;
}

}  // namespace qiv
