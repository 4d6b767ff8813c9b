#include "BrowserFeature/Views/Window/FormPromptHost.h"

#include "BrowserFeature/Session/BrowserPrompts.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

FormPromptHost::FormPromptHost(BrowserPrompts& prompts, const BrowserPalette& palette, QWidget* parent)
    : BrowserAlertHost(
          [&prompts]() -> std::optional<Alert> {
              const auto prompt = prompts.formPrompt();
              if (!prompt) return std::nullopt;
              return Alert{QString::fromStdString(prompt->tabID) + QChar('/') +
                               QString::number(int(prompt->kind)) + (prompt->afterRestore ? "/restore" : ""),
                           texts(prompt->kind), [&prompts] { prompts.confirmFormPrompt(); },
                           [&prompts] { prompts.cancelFormPrompt(); }};
          },
          palette, parent) {
    setObjectName(QStringLiteral("formPromptHost"));
    connect(&prompts, &BrowserPrompts::changed, this, [this] { refresh(); });
    refresh();
}

BrowserAlertView::Texts FormPromptHost::texts(BrowserFormPromptKind kind) {
    if (kind == BrowserFormPromptKind::InsecureSubmission)
        return {BrowserStrings::insecureFormTitle(), BrowserStrings::insecureFormMessage(),
                BrowserStrings::insecureFormSend()};
    return {BrowserStrings::resubmitFormTitle(), BrowserStrings::resubmitFormMessage(),
            BrowserStrings::resubmitFormAction()};
}

}  // namespace qiv
