#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"

#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

ExternalAppPrompt::ExternalAppPrompt(BrowserPrompts& prompts, const BrowserPalette& palette, QWidget* parent)
    : BrowserAlertHost(
          [&prompts]() -> std::optional<Alert> {
              const auto url = prompts.externalURL();
              if (!url) return std::nullopt;
              return Alert{url->toString(QUrl::FullyEncoded), texts(prompts),
                           [&prompts] { prompts.confirmExternalOpen(); },
                           [&prompts] { prompts.cancelExternalOpen(); }};
          },
          palette, parent) {
    setObjectName(QStringLiteral("externalAppPrompt"));
    connect(&prompts, &BrowserPrompts::changed, this, [this] { refresh(); });
    refresh();
}

BrowserAlertView::Texts ExternalAppPrompt::texts(const BrowserPrompts& prompts) {
    return {BrowserStrings::externalAppTitle(), prompts.externalOpenMessage(), BrowserStrings::externalAppOpen()};
}

}  // namespace qiv
