#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"

#include "BrowserFeature/Session/BrowserSession.h"

namespace qiv {

ExternalAppPrompt::ExternalAppPrompt(BrowserSession& session, const BrowserPalette& palette, QWidget* parent)
    : BrowserAlertHost(
          [&session]() -> std::optional<Alert> {
              const auto& url = session.state().pendingExternalURL;
              if (!url) return std::nullopt;
              return Alert{url->toString(QUrl::FullyEncoded), texts(session),
                           [&session] { session.confirmExternalOpen(); },
                           [&session] { session.cancelExternalOpen(); }};
          },
          palette, parent) {
    setObjectName(QStringLiteral("externalAppPrompt"));
    connect(&session, &BrowserSession::changed, this, [this] { refresh(); });
    refresh();
}

BrowserAlertView::Texts ExternalAppPrompt::texts(const BrowserSession& session) {
    return {QStringLiteral("打开外部应用？"), session.externalOpenMessage(), QStringLiteral("打开")};
}

}  // namespace qiv
