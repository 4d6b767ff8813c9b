#pragma once

#include "BrowserFeature/Views/Window/BrowserAlertHost.h"

namespace qiv {

class BrowserSession;

// Asks before a link is handed to another application, while the session
// holds one (only ever for the active tab): "打开外部应用？" with the
// session's message, which in the incognito window adds that the
// application will see the visit. "打开" confirms through the session;
// "取消", Escape and the scrim clear the pending link. The session must
// outlive it.
class ExternalAppPrompt : public BrowserAlertHost {
    Q_OBJECT

public:
    ExternalAppPrompt(BrowserSession& session, const BrowserPalette& palette, QWidget* parent);

    static BrowserAlertView::Texts texts(const BrowserSession& session);
};

}  // namespace qiv
