#pragma once

#include "BrowserFeature/Views/Window/BrowserAlertHost.h"

namespace qiv {

class BrowserPrompts;

// Asks before a link is handed to another application, while the window's
// prompts hold one (only ever for the active tab): "打开外部应用？" with the
// prompts' message, which in the incognito window adds that the
// application will see the visit. "打开" confirms through the prompts;
// "取消", Escape and the scrim clear the pending link. The prompts must
// outlive it.
class ExternalAppPrompt : public BrowserAlertHost {
    Q_OBJECT

public:
    ExternalAppPrompt(BrowserPrompts& prompts, const BrowserPalette& palette, QWidget* parent);

    static BrowserAlertView::Texts texts(const BrowserPrompts& prompts);
};

}  // namespace qiv
