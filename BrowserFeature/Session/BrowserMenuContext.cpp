#include "BrowserFeature/Session/BrowserMenuContext.h"

#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

BrowserMenuContext BrowserMenuContext::of(const BrowserSession& session) {
    const bool normal = session.scope() == BrowserScope::Normal;
    const auto& actions = session.actions();
    const BrowserTranslationModel* translation = session.state().translation;
    return BrowserMenuContext{
        session.scope(),
        session.hasActiveWebPage(),
        !session.activeInternalPage() && session.bookmarkableURL().has_value(),
        session.activeZoom(),
        normal ? session.state().menuAccount : std::nullopt,
        static_cast<bool>(actions.openIncognito),
        static_cast<bool>(actions.openSettings),
        static_cast<bool>(actions.toggleFullScreen),
        static_cast<bool>(actions.savePDF),
        translation != nullptr && translation->state().available,
    };
}

}  // namespace qiv
