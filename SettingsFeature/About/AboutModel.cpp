#include "SettingsFeature/About/AboutModel.h"

#include "CoreKit/BuildNumber.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "SettingsFeature/About/DiagnosticsReport.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <QtCore/QDateTime>

#include <chrono>
#include <exception>

namespace qiv {
namespace {

constexpr std::size_t aboutSummaryLength = 18;

bool aboutIsLineBreak(char32_t scalar) {
    return (scalar >= 0x000A && scalar <= 0x000D) || scalar == 0x0085 || scalar == 0x2028 || scalar == 0x2029;
}

std::string aboutText(const QString& text) { return text.toStdString(); }
QString aboutQString(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString AboutModel::UpdateStatus::text() const {
    switch (kind_) {
        case Kind::Checking: return SettingsStrings::updateChecking();
        case Kind::Latest: return SettingsStrings::updateLatest();
        case Kind::Failed: return SettingsStrings::updateFailed();
        case Kind::Uncomparable: return SettingsStrings::updateUncomparable();
        case Kind::Available: return SettingsStrings::updateAvailable(versionName_);
    }
    return {};
}

AboutModel::UpdateNotice::UpdateNotice(const UpdateStatus& status) {
    switch (status.kind()) {
        case UpdateStatus::Kind::Checking:
        case UpdateStatus::Kind::Failed:
            title = SettingsStrings::updateCheckFailedTitle();
            message = SettingsStrings::updateCheckFailedMessage();
            return;
        case UpdateStatus::Kind::Latest: title = SettingsStrings::upToDateToast(); return;
        case UpdateStatus::Kind::Uncomparable:
            title = SettingsStrings::updateUncomparable();
            message = SettingsStrings::updateUncomparableToast();
            return;
        case UpdateStatus::Kind::Available:
            title = SettingsStrings::updateAvailable(status.versionName());
            message = SettingsStrings::g02Body();
            offersUpdate = true;
            return;
    }
}

AboutModel::AboutModel(SettingsServices services, QString appVersion, QString appBuild, QString osVersion,
                       QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      appVersion_(std::move(appVersion)),
      appBuild_(std::move(appBuild)),
      currentBuild_(parseBuild(appBuild_)),
      osVersion_(std::move(osVersion)),
      state_([this] { Q_EMIT changed(); }),
      openURL_([](const QUrl&) { return false; }),
      diagnosticsSnapshot_([] { return DiagnosticsSnapshot{}; }),
      showTickets_([] {}),
      loadCatalog_(&OpenSourceCatalog::bundled) {}

AboutModel::~AboutModel() { lifetime_.end(); }

std::optional<std::int64_t> AboutModel::parseBuild(const QString& build) {
    return BuildNumber::parse(aboutText(build));
}

QString AboutModel::versionLine() const { return SettingsStrings::versionLine(appVersion_, appBuild_); }

QString AboutModel::copyright() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(services_.clock->now().time_since_epoch());
    return SettingsStrings::copyright(QDateTime::fromMSecsSinceEpoch(ms.count()).date().year());
}

std::optional<QString> AboutModel::releaseNotes() const {
    if (!config()) return std::nullopt;
    const std::string notes = unicode::trimWhitespace(config()->releaseNotes());
    if (notes.empty()) return std::nullopt;
    return aboutQString(notes);
}

std::optional<QString> AboutModel::releaseNotesSummary() const {
    const auto notes = releaseNotes();
    if (!notes) return std::nullopt;
    const std::u32string scalars = unicode::toScalars(aboutText(*notes));
    std::u32string line;
    for (const char32_t scalar : scalars) {
        if (aboutIsLineBreak(scalar)) {
            if (!line.empty()) break;
            continue;
        }
        line.push_back(scalar);
    }
    const std::string first = unicode::fromScalars(line);
    if (unicode::graphemeCount(first) <= aboutSummaryLength) return aboutQString(first);
    return aboutQString(unicode::graphemePrefix(first, aboutSummaryLength - 1)) + QStringLiteral("…");
}

std::optional<QUrl> AboutModel::validated(const std::optional<QUrl>& url, RemoteURLPurpose purpose) const {
    if (!url) return std::nullopt;
    return validate_(aboutText(url->toString(QUrl::FullyEncoded)), purpose).url;
}

std::optional<QUrl> AboutModel::termsURL() const {
    if (!config()) return std::nullopt;
    return validated(config()->legalTermsURL(), RemoteURLPurpose::LegalDocument);
}

std::optional<QUrl> AboutModel::privacyURL() const {
    if (!config()) return std::nullopt;
    return validated(config()->legalPrivacyPolicyURL(), RemoteURLPurpose::LegalDocument);
}

std::optional<QString> AboutModel::websiteHost() const {
    if (!config() || config()->linkDomain().empty()) return std::nullopt;
    return aboutQString(config()->linkDomain());
}

std::optional<QUrl> AboutModel::websiteURL() const {
    const auto host = websiteHost();
    if (!host) return std::nullopt;
    return validate_(aboutText(QStringLiteral("https://") + *host), RemoteURLPurpose::DownloadPage).url;
}

void AboutModel::setOpenURL(OpenURL openURL) {
    openURL_ = openURL ? std::move(openURL) : OpenURL([](const QUrl&) { return false; });
}

void AboutModel::setDiagnosticsSnapshot(SnapshotProvider snapshot) {
    diagnosticsSnapshot_ = snapshot ? std::move(snapshot) : SnapshotProvider([] { return DiagnosticsSnapshot{}; });
}

void AboutModel::setShowTickets(std::function<void()> showTickets) {
    showTickets_ = showTickets ? std::move(showTickets) : std::function<void()>([] {});
}

void AboutModel::setLoadCatalog(LoadCatalog loadCatalog) {
    loadCatalog_ = loadCatalog ? std::move(loadCatalog) : LoadCatalog(&OpenSourceCatalog::bundled);
}

void AboutModel::apply(AppConfig config) {
    state_.mutate([&](State& s) {
        s.config = std::move(config);
        if (!currentBuild_) {
            s.status = UpdateStatus::uncomparable();
        } else if (s.config->hasOptionalUpdate(*currentBuild_)) {
            s.status = UpdateStatus::available(aboutQString(s.config->latestVersionName()));
        } else {
            s.status = UpdateStatus::latest();
        }
    });
}

QCoro::Task<bool> AboutModel::refresh() {
    const auto alive = lifetime_.watch();
    const auto syncConfig = services_.syncConfig;
    ++refreshesInFlight_;
    std::optional<AppConfig> fresh;
    try {
        fresh = co_await syncConfig->refreshReportingErrors();
    } catch (...) {
        fresh.reset();
    }
    if (!alive) co_return false;
    --refreshesInFlight_;
    if (!fresh) {
        // The configuration held so far stays.
        state_.mutate([](State& s) { s.status = UpdateStatus::failed(); });
        co_return false;
    }
    apply(std::move(*fresh));
    co_return true;
}

QCoro::Task<void> AboutModel::appear() {
    const auto alive = lifetime_.watch();
    if (!config()) {
        state_.mutate([](State& s) { s.status = UpdateStatus::checking(); });
        const auto syncConfig = services_.syncConfig;
        AppConfig held = co_await syncConfig->current();
        if (!alive) co_return;
        apply(std::move(held));
    }
    const bool refreshed = co_await refresh();
    if (!alive) co_return;
    if (announcePending_ && refreshesInFlight_ == 0) {
        if (refreshed) {
            announceCheck();
        } else {
            announcePending_ = false;
        }
    }
}

QCoro::Task<void> AboutModel::checkUpdate() {
    const auto alive = lifetime_.watch();
    if (refreshesInFlight_ > 0) {
        announcePending_ = true;
        co_return;
    }
    state_.mutate([](State& s) { s.status = UpdateStatus::checking(); });
    const bool refreshed = co_await refresh();
    if (!alive) co_return;
    if (refreshed) {
        announceCheck();
    } else {
        announcePending_ = false;
    }
}

void AboutModel::announceCheck() {
    announcePending_ = false;
    state_.mutate([](State& s) {
        switch (s.status.kind()) {
            case UpdateStatus::Kind::Uncomparable: s.toast = SettingsStrings::updateUncomparableToast(); break;
            case UpdateStatus::Kind::Available: s.prompt = Prompt::optionalUpdate(s.status.versionName()); break;
            default: s.toast = SettingsStrings::upToDateToast(); break;
        }
    });
}

QCoro::Task<AboutModel::UpdateNotice> AboutModel::checkUpdateNow() {
    const auto alive = lifetime_.watch();
    state_.mutate([](State& s) { s.status = UpdateStatus::checking(); });
    co_await refresh();
    if (!alive) co_return UpdateNotice(UpdateStatus::failed());
    co_return UpdateNotice(status());
}

void AboutModel::confirmUpdate() {
    state_.mutate([](State& s) { s.prompt.reset(); });
    const std::optional<AppConfig>& held = config();
    if (installUpdate_ && (*installUpdate_)(held ? held->updateFeedURL() : std::nullopt)) return;
    std::optional<QUrl> url;
    if (held) {
        url = validated(held->updateURL(), RemoteURLPurpose::AppUpdate);
        if (!url) url = validated(held->linkDownloadPageURL(), RemoteURLPurpose::DownloadPage);
    }
    if (url && openURL_(*url)) return;
    // No browser of the desktop's took it; this application is one, and a retry would not help.
    if (url && openInOwnTab_ && openInOwnTab_(*url)) return;
    showToast(SettingsStrings::updateOpenFailed());
}

bool AboutModel::open(const std::optional<QUrl>& url, const QString& failureToast) {
    if (url && openURL_(*url)) return true;
    showToast(failureToast);
    return false;
}

void AboutModel::openReleaseNotes() {
    const auto notes = releaseNotes();
    if (!notes) return;
    state_.mutate([&](State& s) { s.prompt = Prompt::releaseNotes(*notes); });
}

void AboutModel::openTerms() {
    open(termsURL(), SettingsStrings::legalUnavailable(SettingsStrings::termsOfService()));
}

void AboutModel::openPrivacy() {
    open(privacyURL(), SettingsStrings::legalUnavailable(SettingsStrings::privacyPolicy()));
}

void AboutModel::openWebsite() {
    open(websiteURL(), SettingsStrings::legalUnavailable(SettingsStrings::officialWebsite()));
}

QCoro::Task<bool> AboutModel::openLegal(bool terms) {
    const auto alive = lifetime_.watch();
    if (!config()) {
        const auto syncConfig = services_.syncConfig;
        AppConfig held = co_await syncConfig->current();
        if (!alive) co_return false;
        apply(std::move(held));
    }
    if (terms) co_return open(termsURL(), SettingsStrings::legalUnavailable(SettingsStrings::termsOfService()));
    co_return open(privacyURL(), SettingsStrings::legalUnavailable(SettingsStrings::privacyPolicy()));
}

void AboutModel::openLicenses() {
    auto edit = state_.edit();
    if (!edit->catalog) {
        try {
            edit->catalog = loadCatalog_();
            edit->catalogFailed = false;
        } catch (...) {
            edit->catalogFailed = true;
        }
    }
    edit->licenses = LicensesRoute::list();
}

void AboutModel::openLicense(const std::string& componentId) {
    if (!catalog() || !catalog()->component(componentId)) return;
    state_.mutate([&](State& s) { s.licenses = LicensesRoute::detail(componentId); });
}

void AboutModel::licensesBack() {
    if (!licenses()) return;
    state_.mutate([](State& s) {
        if (s.licenses->kind == LicensesRoute::Kind::Detail) {
            s.licenses = LicensesRoute::list();
        } else {
            s.licenses.reset();
        }
    });
}

void AboutModel::requestDiagnostics() {
    const DiagnosticsSnapshot snapshot = diagnosticsSnapshot_();
    const std::string report = DiagnosticsReport::text(aboutText(appVersion_), aboutText(appBuild_),
                                                       aboutText(osVersion_), snapshot,
                                                       OperationsPolicy::ticketTextMaxLength);
    diagnosticsSubmission_ = std::make_shared<TicketSubmission>();
    state_.mutate([&](State& s) { s.prompt = Prompt::diagnostics(aboutQString(report)); });
}

QCoro::Task<void> AboutModel::submitDiagnostics() {
    if (!prompt() || prompt()->kind != Prompt::Kind::Diagnostics || submitting()) co_return;
    const auto alive = lifetime_.watch();
    if (!diagnosticsSubmission_) diagnosticsSubmission_ = std::make_shared<TicketSubmission>();
    const auto submission = diagnosticsSubmission_;
    const Generation::Value generation = accountGeneration_.current();
    const std::string report = aboutText(prompt()->text);
    const auto tickets = services_.tickets;
    state_.mutate([](State& s) { s.submitting = true; });

    std::exception_ptr failure;
    try {
        co_await tickets->submit(submission, aboutText(SettingsStrings::diagnosticsTicketTitle()), report);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!accountGeneration_.isCurrent(generation)) {
        // Another account now: its page learns nothing of this one's ticket.
        state_.mutate([](State& s) { s.submitting = false; });
        co_return;
    }
    if (failure) {
        // The prompt and its key stay, so a second press is a retry of the same ticket.
        const QString text =
            aboutQString(OperationsFailure::message(failure, aboutText(SettingsStrings::diagnosticsFailed())));
        state_.mutate([&](State& s) {
            s.toast = text;
            s.submitting = false;
        });
        co_return;
    }
    diagnosticsSubmission_.reset();
    showTickets_();
    if (!alive) co_return;
    state_.mutate([](State& s) {
        s.prompt.reset();
        s.toast = SettingsStrings::diagnosticsDone();
        s.submitting = false;
    });
}

void AboutModel::dismissPrompt() {
    if (submitting()) return;
    diagnosticsSubmission_.reset();
    state_.mutate([](State& s) { s.prompt.reset(); });
}

void AboutModel::resetForAccountChange() {
    accountGeneration_.advance();
    diagnosticsSubmission_.reset();
    state_.mutate([](State& s) { s.prompt.reset(); });
}

void AboutModel::showToast(const QString& text) {
    state_.mutate([&](State& s) { s.toast = text; });
}

void AboutModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
