#include "AccountFeature/Views/Login/LoginWindowLayout.h"

#include "AccountFeature/Views/Kit/AccountMetrics.h"

#include <algorithm>

namespace qiv {

LoginWindowLayout LoginWindowLayout::of(QSize window) {
    const int brand = std::min(window.width(), int(AccountMetrics::loginBrandWidth));
    const int inset = int(AccountMetrics::loginFormInset);
    LoginWindowLayout layout;
    layout.brandPanel = QRect(0, 0, brand, window.height());
    layout.formColumn = QRect(brand, 0, window.width() - brand, window.height());
    const int contentWidth = std::max(0, layout.formColumn.width() - 2 * inset);
    layout.formContent = QRect(brand + inset, 0, contentWidth, window.height());
    return layout;
}

}  // namespace qiv
