#include "BrowserFeature/Session/BrowserPrompts.h"

#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Texts/BrowserStrings.h"

namespace qiv {

namespace {

const QString noApplication = BrowserStrings::externalNoApplication();
const QString formNotSentNotice = BrowserStrings::formNotSent();

}  // namespace

BrowserPrompts::BrowserPrompts(BrowserSession& session, BrowserSession::StateWriter writer, OpenExternal openExternal,
                               ExternalAppName externalAppName)
    : session_(session),
      writer_(writer),
      openExternal_(std::move(openExternal)),
      externalAppName_(std::move(externalAppName)) {
    connect(&session_, &BrowserSession::changed, this, &BrowserPrompts::changed);
}

std::optional<QUrl> BrowserPrompts::externalURL() const {
    return session_.state().pendingExternalURL;
}

QString BrowserPrompts::externalOpenMessage() const {
    QString message = BrowserStrings::externalOpenMessageOpen() + session_.state().pendingExternalAppName +
                      BrowserStrings::externalOpenMessageClose();
    if (session_.scope() == BrowserScope::Incognito) message += BrowserStrings::externalOpenIncognitoNote();
    return message;
}

std::optional<BrowserFormPrompt> BrowserPrompts::formPrompt() const {
    return session_.state().pendingFormPrompt;
}

void BrowserPrompts::tellFormNotSent() {
    session_.notices().show(formNotSentNotice);
}

void BrowserPrompts::requestExternalOpen(const QUrl& url) {
    auto name = externalAppName_ ? externalAppName_(url) : std::nullopt;
    if (!name) {
        session_.notices().show(noApplication);
        return;
    }
    if (name->isEmpty()) name = url.scheme().toLower();
    auto state = writer_.edit();
    state->pendingExternalAppName = *name;
    state->pendingExternalURL = url;
}

void BrowserPrompts::confirmExternalOpen() {
    if (!session_.state().pendingExternalURL) return;
    auto state = writer_.edit();
    const auto url = *state->pendingExternalURL;
    // Closes the prompt; the name is left until the next request replaces it.
    state->pendingExternalURL.reset();
    if (!openExternal_ || !openExternal_(url)) session_.notices().show(noApplication);
}

void BrowserPrompts::shareByMail(const QUrl& address) {
    // Encoded whole, so an "&" or "#" in the address stays inside the body.
    const QUrl mail = QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(address.toString(QUrl::FullyEncoded)));
    if (!openExternal_ || !openExternal_(mail)) session_.notices().show(noApplication);
}

void BrowserPrompts::cancelExternalOpen() {
    if (!session_.state().pendingExternalURL) return;
    writer_.edit()->pendingExternalURL.reset();
}

void BrowserPrompts::requestFormConfirmation(const BrowserFormPrompt& prompt) {
    writer_.edit()->pendingFormPrompt = prompt;
}

void BrowserPrompts::answerFormPrompt(bool confirmed) {
    if (!session_.state().pendingFormPrompt) return;
    auto state = writer_.edit();
    const auto prompt = *state->pendingFormPrompt;
    state->pendingFormPrompt.reset();
    if (auto* tab = session_.tab(prompt.tabID)) tab->answerFormPrompt(prompt, confirmed);
}

}  // namespace qiv
