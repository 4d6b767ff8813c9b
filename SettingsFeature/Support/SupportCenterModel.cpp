#include "SettingsFeature/Support/SupportCenterModel.h"

#include "CoreKit/Async/Cancel.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <algorithm>
#include <exception>
#include <set>

namespace qiv {
namespace {

bool supportCenterIsKeyReused(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DomainError& domain) {
        return domain.kind() == DomainError::Kind::Business &&
               domain.serverCode() == OperationsFailure::idempotencyKeyReusedCode;
    } catch (...) {
        return false;
    }
}

QString supportCenterText(const std::exception_ptr& error, const QString& fallback) {
    return QString::fromStdString(OperationsFailure::message(error, fallback.toStdString()));
}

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

template <class Item>
void supportCenterMergeById(std::vector<Item>& loaded, std::vector<Item> page) {
    std::set<std::string> known;
    for (const Item& item : loaded) known.insert(item.id);
    for (Item& item : page) {
        if (!known.contains(item.id)) loaded.push_back(std::move(item));
    }
}

}  // namespace

SupportCenterModel::SupportCenterModel(SettingsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

SupportCenterModel::~SupportCenterModel() = default;

bool SupportCenterModel::chatEnabled() const {
    return !config_ || config_->featureSupportChatEnabled();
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
    if (!config_) return std::nullopt;
    const QString address = supportCenterTrimSpaces(QString::fromStdString(config_->supportEmail()));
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
    if (!config_) return std::nullopt;
    const auto configured = config_->supportURL();
    if (!configured) return std::nullopt;
    const std::string text = configured->toString(QUrl::FullyEncoded).toStdString();
    return ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::Support).url;
}

bool SupportCenterModel::isSearching() const {
    return !query_.trimmed().isEmpty();
}

std::vector<OperationsContent> SupportCenterModel::filteredFAQs() const {
    if (!isSearching()) return faqs_;
    const QString needle = query_.trimmed();
    std::vector<OperationsContent> found;
    for (const OperationsContent& faq : faqs_) {
        if (QString::fromStdString(faq.title).contains(needle, Qt::CaseInsensitive) ||
            QString::fromStdString(faq.body).contains(needle, Qt::CaseInsensitive)) {
            found.push_back(faq);
        }
    }
    return found;
}

std::vector<OperationsContent> SupportCenterModel::visibleFAQs() const {
    std::vector<OperationsContent> filtered = filteredFAQs();
    if (!showsAllFAQ_ && !isSearching() && filtered.size() > faqPreviewCount) filtered.resize(faqPreviewCount);
    return filtered;
}

bool SupportCenterModel::canShowAll() const {
    if (showsAllFAQ_ || isSearching()) return false;
    return faqs_.size() > faqPreviewCount || !faqCursor_.empty();
}

bool SupportCenterModel::canLoadMoreFAQs() const {
    return showsAllFAQ_ && !isSearching() && !faqCursor_.empty();
}

std::vector<OperationsContent> SupportCenterModel::suggestions() const {
    const std::size_t count = std::min(faqs_.size(), suggestionCount);
    return {faqs_.begin(), faqs_.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::optional<OperationsTicket> SupportCenterModel::currentTicket() const {
    if (panel_.kind != Panel::Kind::Ticket) return std::nullopt;
    const auto found = std::find_if(tickets_.begin(), tickets_.end(),
                                    [this](const OperationsTicket& ticket) { return ticket.id == panel_.ticketId; });
    if (found == tickets_.end()) return std::nullopt;
    return *found;
}

QString SupportCenterModel::statusText(const std::string& status) {
    if (status == "resolved") return SettingsStrings::ticketStatusResolved();
    if (status == "pending") return SettingsStrings::ticketStatusPending();
    return SettingsStrings::ticketStatusOpen();
}

QCoro::Task<void> SupportCenterModel::appear() {
    const auto alive = lifetime_.watch();
    auto syncConfig = services_.syncConfig;
    AppConfig current = co_await syncConfig->current();
    if (!alive) co_return;
    config_ = std::move(current);
    Q_EMIT changed();
    if (faqState_.kind == LoadState::Kind::Idle) co_await loadFAQs();
}

void SupportCenterModel::applyConfiguration(const AppConfig& config) {
    if (config_ == config) return;
    config_ = config;
    Q_EMIT changed();
}

QCoro::Task<void> SupportCenterModel::loadFAQs() {
    if (faqState_.kind == LoadState::Kind::Loading) co_return;
    const LoadState before = faqState_;
    faqState_ = LoadState::loading();
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContentPage page;
    try {
        page = co_await useCase->load(OperationsContentKind::Faqs, std::string());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (!failure) {
        faqs_ = std::move(page.items);
        faqCursor_ = std::move(page.nextCursor);
        faqState_ = LoadState::loaded();
    } else if (OperationsFailure::isQuiet(failure)) {
        faqState_ = before;
    } else {
        faqState_ = LoadState::failed(SettingsStrings::faqLoadFailed());
    }
    Q_EMIT changed();
}

QCoro::Task<void> SupportCenterModel::loadMoreFAQs() {
    if (faqCursor_.empty() || faqState_.kind != LoadState::Kind::Loaded) co_return;
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.serviceCenter;
    std::exception_ptr failure;
    OperationsContentPage page;
    try {
        page = co_await useCase->load(OperationsContentKind::Faqs, faqCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (failure) {
        if (OperationsFailure::isQuiet(failure)) co_return;
        toast_ = supportCenterText(failure, SettingsStrings::faqLoadFailed());
    } else {
        supportCenterMergeById(faqs_, std::move(page.items));
        faqCursor_ = std::move(page.nextCursor);
    }
    Q_EMIT changed();
}

void SupportCenterModel::setQuery(QString query) {
    if (query == query_) return;
    query_ = std::move(query);
    Q_EMIT changed();
}

void SupportCenterModel::toggleShowAll() {
    showsAllFAQ_ = !showsAllFAQ_;
    Q_EMIT changed();
}

void SupportCenterModel::toggleFAQ(const std::string& id) {
    if (expandedFAQ_ == id) {
        expandedFAQ_.reset();
    } else {
        expandedFAQ_ = id;
    }
    Q_EMIT changed();
}

void SupportCenterModel::open(const std::optional<QUrl>& url) {
    if (!url) return;
    if (openURL_(*url)) return;
    toast_ = SettingsStrings::messageLinkUnavailable();
    Q_EMIT changed();
}

void SupportCenterModel::openEmail() {
    open(mailURL());
}

void SupportCenterModel::openHelpCenter() {
    open(helpCenterURL());
}

QCoro::Task<void> SupportCenterModel::openTickets() {
    panel_ = Panel::tickets();
    Q_EMIT changed();
    co_await loadTickets(false);
}

QCoro::Task<void> SupportCenterModel::showTicketsAfterDiagnostics() {
    co_await openTickets();
}

QCoro::Task<void> SupportCenterModel::loadTickets(bool more) {
    std::string cursor;
    LoadState before = ticketState_;
    if (!more) {
        if (ticketState_.kind == LoadState::Kind::Loading) co_return;
        ticketState_ = LoadState::loading();
        Q_EMIT changed();
    } else {
        if (ticketCursor_.empty() || ticketState_.kind != LoadState::Kind::Loaded) co_return;
        cursor = ticketCursor_;
    }
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.tickets;
    std::exception_ptr failure;
    OperationsTicketPage page;
    try {
        page = co_await useCase->list(cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (failure) {
        if (OperationsFailure::isQuiet(failure)) {
            if (!more) ticketState_ = before;
        } else if (more) {
            toast_ = supportCenterText(failure, SettingsStrings::loadFailed());
        } else {
            ticketState_ = LoadState::failed(supportCenterText(failure, SettingsStrings::loadFailed()));
        }
        Q_EMIT changed();
        co_return;
    }
    if (more) {
        supportCenterMergeById(tickets_, std::move(page.items));
    } else {
        tickets_ = std::move(page.items);
    }
    ticketCursor_ = std::move(page.nextCursor);
    ticketState_ = LoadState::loaded();
    if (panel_.kind == Panel::Kind::Ticket && !currentTicket()) panel_ = Panel::tickets();
    Q_EMIT changed();
}

void SupportCenterModel::openTicket(const std::string& id) {
    const bool loaded = std::any_of(tickets_.begin(), tickets_.end(),
                                    [&id](const OperationsTicket& ticket) { return ticket.id == id; });
    if (!loaded) return;
    panel_ = Panel::ticket(id);
    Q_EMIT changed();
}

void SupportCenterModel::backToHome() {
    panel_ = panel_.kind == Panel::Kind::Ticket ? Panel::tickets() : Panel::home();
    Q_EMIT changed();
}

void SupportCenterModel::startNewTicket() {
    submission_ = std::make_shared<TicketSubmission>();
    composer_ = Composer{};
    Q_EMIT changed();
}

void SupportCenterModel::startAppend(std::string ticketId) {
    submission_ = std::make_shared<TicketSubmission>(ticketId);
    composer_ = Composer{};
    composer_->ticketId = std::move(ticketId);
    Q_EMIT changed();
}

void SupportCenterModel::updateComposer(std::optional<QString> title, std::optional<QString> text) {
    if (!composer_) return;
    if (title) {
        composer_->title = QString::fromStdString(OperationsPolicy::clip(title->toStdString(), composerTitleMaxLength));
    }
    if (text) {
        composer_->text = QString::fromStdString(OperationsPolicy::clip(text->toStdString(), composerTextMaxLength));
    }
    composer_->error.reset();
    Q_EMIT changed();
}

void SupportCenterModel::cancelComposer() {
    if (!composer_ || composer_->submitting) return;
    composer_.reset();
    submission_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> SupportCenterModel::submitComposer() {
    if (!composer_ || composer_->submitting) co_return;
    const bool appending = composer_->appending();
    const std::optional<std::string> title =
        appending ? std::nullopt : std::optional<std::string>(composer_->title.toStdString());
    const std::string text = composer_->text.toStdString();
    if (const auto problem = OperationsPolicy::ticketProblem(title, text, appending)) {
        composer_->error = QString::fromStdString(*problem);
        Q_EMIT changed();
        co_return;
    }
    if (!submission_) submission_ = std::make_shared<TicketSubmission>(composer_->ticketId);
    auto submission = submission_;
    composer_->submitting = true;
    composer_->error.reset();
    Q_EMIT changed();

    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.tickets;
    std::exception_ptr failure;
    try {
        static_cast<void>(co_await useCase->submit(submission, title, text));
    } catch (...) {
        failure = std::current_exception();
    }
    // An account change in between dropped the composer; nothing of the old
    // account's answer reaches the new one.
    if (!alive || !isCurrent(generation) || !composer_) co_return;
    if (!failure) {
        composer_.reset();
        submission_.reset();
        toast_ = SettingsStrings::ticketSubmitted();
        Q_EMIT changed();
        co_await loadTickets(false);
        co_return;
    }
    const QString message = supportCenterText(failure, SettingsStrings::ticketSubmitFailed());
    if (OperationsFailure::needsReload(failure)) {
        composer_.reset();
        submission_.reset();
        toast_ = message;
        Q_EMIT changed();
        co_await loadTickets(false);
        co_return;
    }
    composer_->submitting = false;
    composer_->error = message;
    Q_EMIT changed();
    if (supportCenterIsKeyReused(failure)) co_await loadTickets(false);
}

void SupportCenterModel::showToast(QString text) {
    toast_ = std::move(text);
    Q_EMIT changed();
}

void SupportCenterModel::consumeToast() {
    if (!toast_) return;
    toast_.reset();
    Q_EMIT changed();
}

void SupportCenterModel::reset() {
    ++generation_;
    faqs_.clear();
    faqCursor_.clear();
    faqState_ = LoadState::idle();
    query_.clear();
    showsAllFAQ_ = false;
    expandedFAQ_.reset();
    panel_ = Panel::home();
    tickets_.clear();
    ticketCursor_.clear();
    ticketState_ = LoadState::idle();
    composer_.reset();
    submission_.reset();
    Q_EMIT changed();
}

}  // namespace qiv
