#include "BrowserFeature/PagePort/BrowserWebPage.h"

#include "DomainKit/DomainError.h"

namespace qiv {

QCoro::Task<QString> BrowserWebPage::translationText() {
    throw DomainError::network();
    co_return QString();
}

}  // namespace qiv
