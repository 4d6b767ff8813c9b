#include "DomainKit/Browser/BrowserAssistRepository.h"

#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<std::string> BrowserAssistRepository::assist(BrowserAssistRequest, std::string, CancelToken) {
    throw DomainError::sessionChanged();
    co_return std::string();
}

}  // namespace qiv
