#include "QivBrowser/App/Promotions/PromotionProbes.h"

#include "BrowserFeature/Views/Toolbar/BrowserTextInputState.h"

#include <QtWidgets/QApplication>

namespace qiv {

bool SystemPromotionProbes::isApplicationActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool SystemPromotionProbes::isUserTyping() const {
    return BrowserTextInputState::isTyping(QApplication::focusWidget());
}

}  // namespace qiv
