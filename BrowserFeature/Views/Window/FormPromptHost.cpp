#include "BrowserFeature/Views/Window/FormPromptHost.h"

#include "BrowserFeature/Session/BrowserPrompts.h"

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
        return {QStringLiteral("此表单会以不加密的方式发送"),
                QStringLiteral("你正在安全连接的网页上提交表单，但它会通过不加密的连接发送，其他人可能看到你填写的信息。"),
                QStringLiteral("仍然发送")};
    return {QStringLiteral("要重新提交表单吗？"),
            QStringLiteral("此网页需要再次发送你之前填写的信息。重复提交可能导致重复下单或重复付款。"),
            QStringLiteral("重新提交")};
}

}  // namespace qiv
