#pragma once

#include "BrowserFeature/PagePort/BrowserFormPromptKind.h"
#include "BrowserFeature/Views/Window/BrowserAlertHost.h"

namespace qiv {

class BrowserPrompts;

// Asks before a form is sent again or sent without encryption, while the
// window's prompts hold a form prompt (only ever for the active tab). The
// action button confirms through the prompts; "取消", Escape and the scrim
// cancel. The prompts must outlive it.
class FormPromptHost : public BrowserAlertHost {
    Q_OBJECT

public:
    FormPromptHost(BrowserPrompts& prompts, const BrowserPalette& palette, QWidget* parent);

    // The insecure texts for an insecure submission, the resubmission texts otherwise.
    static BrowserAlertView::Texts texts(BrowserFormPromptKind kind);
};

}  // namespace qiv
