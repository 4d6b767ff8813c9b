#include "SettingsFeature/Support/SupportCenterModel.h"

#include "DomainKit/Config/ValidateRemoteURLUseCase.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QPointer>

namespace qiv {
namespace {

bool supportCenterIsLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// White space without line breaks at both ends.
QString supportCenterTrimSpaces(const QString& text) {
    const auto blank = [](QChar c) { return c.isSpace() && !supportCenterIsLineBreak(c); };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text.at(from))) ++from;
    while (to > from && blank(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

}  // namespace

SupportCenterModel::SupportCenterModel(SettingsServices services, QObject* parent)
    : QObject(parent),
      state_([this] { Q_EMIT changed(); }),
      services_(std::move(services)),
      faq_(new SupportFAQModel(services_, this)),
      tickets_(new SupportTicketsModel(services_, this)),
      composer_(new TicketComposerModel(services_, this)) {
    const auto toast = [this](QString text) { showToast(std::move(text)); };
    faq_->setShowToast(toast);
    tickets_->setShowToast(toast);
    QPointer<SupportTicketsModel> tickets(tickets_);
    composer_->setHooks({.showToast = toast, .reloadTickets = [tickets]() -> QCoro::Task<void> {
                             if (tickets) co_await tickets->load(false);
                         }});
}

SupportCenterModel::~SupportCenterModel() = default;

SupportCenterModel::Panel SupportCenterModel::panel() const {
    if (!state_->showsTickets) return Panel::home();
    if (const auto& id = tickets_->openId()) return Panel::ticket(*id);
    return Panel::tickets();
}

bool SupportCenterModel::chatEnabled() const {
    return !config() || config()->featureSupportChatEnabled();
}

QString SupportCenterModel::greetingSubtitle() const {
    return chatEnabled() ? SettingsStrings::supportGreetingSubtitle()
                         : SettingsStrings::supportGreetingSubtitleNoChat();
}

bool SupportCenterModel::isPlainEmailAddress(const QString& address) {
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0) return false;
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
        if (QStringLiteral("?&/%#").contains(c)) return false;
    }
    return true;
}

std::optional<QString> SupportCenterModel::supportEmail() const {
    if (!config()) return std::nullopt;
    const QString address = supportCenterTrimSpaces(QString::fromStdString(config()->supportEmail()));
    if (!isPlainEmailAddress(address)) return std::nullopt;
    return address;
}

std::optional<QUrl> SupportCenterModel::mailURL() const {
    const auto address = supportEmail();
    if (!address) return std::nullopt;
    const QUrl url(QStringLiteral("mailto:") + *address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("mailto")) return std::nullopt;
    return url;
}

std::optional<QUrl> SupportCenterModel::helpCenterURL() const {
    if (!config()) return std::nullopt;
    const auto configured = config()->supportURL();
    if (!configured) return std::nullopt;
    const std::string text = configured->toString(QUrl::FullyEncoded).toStdString();
    return ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::Support).url;
}

QCoro::Task<void> SupportCenterModel::appear() {
    const auto alive = lifetime_.watch();
    auto syncConfig = services_.syncConfig;
    AppConfig current = co_await syncConfig->current();
    if (!alive) co_return;
    applyConfiguration(current);
    if (faq_->loadState().kind() == LoadState::Kind::Idle) co_await faq_->load();
}

void SupportCenterModel::applyConfiguration(const AppConfig& config) {
    state_.mutate([&](State& s) { s.config = config; });
}

void SupportCenterModel::open(const std::optional<QUrl>& url) {
    if (!url) return;
    if (openURL_(*url)) return;
    showToast(SettingsStrings::messageLinkUnavailable());
}

void SupportCenterModel::openEmail() {
    open(mailURL());
}

void SupportCenterModel::openHelpCenter() {
    open(helpCenterURL());
}

QCoro::Task<void> SupportCenterModel::openTickets() {
    tickets_->close();
    state_.mutate([](State& s) { s.showsTickets = true; });
    co_await tickets_->load(false);
}

QCoro::Task<void> SupportCenterModel::showTicketsAfterDiagnostics() {
    co_await openTickets();
}

void SupportCenterModel::backToHome() {
    if (state_->showsTickets && tickets_->openId()) {
        tickets_->close();
        return;
    }
    state_.mutate([](State& s) { s.showsTickets = false; });
}

void SupportCenterModel::showToast(QString text) {
    state_.mutate([&](State& s) { s.toast = std::move(text); });
}

void SupportCenterModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

void SupportCenterModel::reset() {
    faq_->reset();
    tickets_->reset();
    composer_->reset();
    state_.mutate([](State& s) { s.showsTickets = false; });
}

}  // namespace qiv
