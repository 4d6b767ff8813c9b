#include "SettingsFeature/Invite/InviteModel.h"

#include "CoreKit/Async/Cancel.h"
#include "CoreKit/Unicode.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"
#include "DomainKit/DomainError.h"
#include "DomainKit/Operations/OperationsFailure.h"
#include "DomainKit/Operations/OperationsPolicy.h"
#include "SettingsFeature/Texts/SettingsStrings.h"

#include <chrono>
#include <exception>

namespace qiv {
namespace {

QString inviteModelText(const std::exception_ptr& error, const QString& fallback) {
    return QString::fromStdString(OperationsFailure::message(error, fallback.toStdString()));
}

}  // namespace

InviteModel::InviteModel(SettingsServices services, QObject* parent)
    : QObject(parent), state_([this] { Q_EMIT changed(); }), services_(std::move(services)) {}

InviteModel::~InviteModel() = default;

std::optional<QUrl> InviteModel::inviteLink() const {
    if (!invite() || !OperationsPolicy::isValidInviteCode(invite()->code) || !config()) return std::nullopt;
    const std::string domain = config()->linkDomain();
    if (domain.empty() || !AppConfig::satisfiesHostname(domain)) return std::nullopt;
    const QUrl url(QString::fromStdString("https://" + domain + "/i/" + invite()->code), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QString> InviteModel::qrContent() const {
    if (const std::optional<QUrl> link = inviteLink()) return QString::fromUtf8(link->toEncoded());
    if (!config()) return std::nullopt;
    const std::optional<QUrl> page = config()->linkDownloadPageURL();
    if (!page) return std::nullopt;
    const std::string text = QString::fromUtf8(page->toEncoded()).toStdString();
    const RemoteURLValidation checked = ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::DownloadPage);
    if (!checked.url) return std::nullopt;
    return QString::fromUtf8(checked.url->toEncoded());
}

std::optional<QString> InviteModel::shareText() const {
    if (!invite()) return std::nullopt;
    return SettingsStrings::inviteShareText(QString::fromStdString(invite()->code), qrContent());
}

std::optional<QUrl> InviteModel::shareMailURL() const {
    const std::optional<QString> text = shareText();
    if (!text) return std::nullopt;
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(*text)), QUrl::StrictMode);
    return mail;
}

std::optional<QString> InviteModel::invitedText() const {
    if (!invite()) return std::nullopt;
    return SettingsStrings::invitedCount(static_cast<int>(invite()->invitedCount), invite()->countCapped);
}

bool InviteModel::isActive(const OperationsContent& campaign, Date now) const {
    return (!campaign.startsAt || *campaign.startsAt <= now) && (!campaign.endsAt || *campaign.endsAt >= now);
}

std::optional<int> InviteModel::rewardDays() const {
    if (!invite()) return std::nullopt;
    const Date now = services_.clock->now();
    for (const OperationsContent& campaign : invite()->campaigns) {
        if (campaign.rewardDays && *campaign.rewardDays >= 1 && isActive(campaign, now)) {
            return static_cast<int>(*campaign.rewardDays);
        }
    }
    return std::nullopt;
}

std::vector<OperationsContent> InviteModel::activeCampaigns() const {
    std::vector<OperationsContent> active;
    if (!invite()) return active;
    const Date now = services_.clock->now();
    for (const OperationsContent& campaign : invite()->campaigns) {
        if (isActive(campaign, now)) active.push_back(campaign);
    }
    return active;
}

QCoro::Task<void> InviteModel::appear() {
    const auto alive = lifetime_.watch();
    auto syncConfig = services_.syncConfig;
    AppConfig config = co_await syncConfig->current();
    if (!alive) co_return;
    state_.mutate([&](State& s) { s.config = std::move(config); });
    if (loadState().kind() == LoadState::Kind::Idle) co_await load();
}

QCoro::Task<void> InviteModel::load() {
    if (loadState().kind() == LoadState::Kind::Loading) co_return;
    state_.mutate([](State& s) { s.load = LoadState::loading(); });
    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.invite;
    std::exception_ptr failure;
    OperationsInvite loaded;
    try {
        loaded = co_await useCase->load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !generation_.isCurrent(generation)) co_return;
    state_.mutate([&](State& s) {
        if (!failure) {
            s.invite = std::move(loaded);
            s.load = LoadState::loaded();
        } else if (OperationsFailure::isQuiet(failure)) {
            // Not a failure: the next appear() loads again.
            s.load = LoadState::idle();
        } else {
            s.load = LoadState::failed(inviteModelText(failure, SettingsStrings::loadFailed()));
        }
    });
}

void InviteModel::copyCode() {
    if (!invite()) return;
    copy_(QString::fromStdString(invite()->code));
    showToast(SettingsStrings::inviteCodeCopied());
}

void InviteModel::copyLink() {
    const std::optional<QString> content = qrContent();
    if (!content) return;
    copy_(*content);
    showToast(SettingsStrings::inviteLinkCopied());
}

void InviteModel::copyShareText() {
    const std::optional<QString> text = shareText();
    if (!text) return;
    copy_(*text);
    showToast(SettingsStrings::inviteLinkCopied());
}

void InviteModel::setOpenURL(OpenURL openURL) {
    openURL_ = openURL ? std::move(openURL) : OpenURL([](const QUrl&) { return false; });
}

void InviteModel::shareByMail() {
    const std::optional<QUrl> mail = shareMailURL();
    if (!mail) return;
    if (!openURL_(*mail)) showToast(SettingsStrings::inviteNoMailProgram());
}

QCoro::Task<void> InviteModel::saveQR(std::optional<QByteArray> png) {
    if (!png || png->isEmpty()) {
        showToast(SettingsStrings::inviteQRSaveFailed());
        co_return;
    }
    const auto alive = lifetime_.watch();
    auto saveImage = saveImage_;
    const std::optional<bool> saved = co_await saveImage(*png, QString::fromUtf8(qrFileName));
    if (!alive || !saved) co_return;
    showToast(*saved ? SettingsStrings::inviteQRSaved() : SettingsStrings::inviteQRSaveFailed());
}

QCoro::Task<void> InviteModel::claim() {
    if (busy()) co_return;
    state_.mutate([](State& s) { s.busy = true; });
    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.invite;
    std::exception_ptr failure;
    std::int64_t seconds = 0;
    try {
        seconds = co_await useCase->claim();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (generation_.isCurrent(generation)) {
        if (!failure) {
            showToast(seconds > 0 ? SettingsStrings::inviteClaimed() : SettingsStrings::inviteNothingToClaim());
            if (seconds >= 1) onRewardClaimed_();
        } else if (!OperationsFailure::isQuiet(failure)) {
            showToast(inviteModelText(failure, SettingsStrings::inviteClaimFailed()));
            if (OperationsFailure::needsReload(failure)) {
                state_.mutate([](State& s) { s.load = LoadState::idle(); });
                co_await load();
                if (!alive) co_return;
            }
        }
    }
    state_.mutate([](State& s) { s.busy = false; });
}

void InviteModel::startBind() {
    state_.mutate([](State& s) { s.bindDraft = BindDraft{}; });
}

void InviteModel::updateBind(const QString& text) {
    if (!bindDraft()) return;
    const QString code = QString::fromStdString(unicode::graphemePrefix(text.toStdString(), BindDraft::maxLength));
    state_.mutate([&](State& s) { s.bindDraft = BindDraft{code, std::nullopt}; });
}

void InviteModel::cancelBind() {
    if (busy()) return;
    state_.mutate([](State& s) { s.bindDraft.reset(); });
}

QCoro::Task<void> InviteModel::confirmBind() {
    if (!bindDraft() || busy()) co_return;
    const QString typed = bindDraft()->code;
    const std::string normalized = OperationsPolicy::normalizeInviteCode(typed.toStdString());
    if (!OperationsPolicy::isValidInviteCode(normalized)) {
        state_.mutate([&](State& s) {
            s.bindDraft = BindDraft{typed, QStringLiteral("邀请码为 6 位大小写字母和数字，请检查后重试")};
        });
        co_return;
    }
    state_.mutate([](State& s) { s.busy = true; });
    const Generation::Value generation = generation_.current();
    const auto alive = lifetime_.watch();
    auto useCase = services_.invite;
    std::exception_ptr failure;
    try {
        static_cast<void>(co_await useCase->bind(normalized));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (generation_.isCurrent(generation)) {
        if (!failure) {
            state_.mutate([](State& s) {
                s.bindDraft.reset();
                s.toast = SettingsStrings::inviteBound();
            });
            co_await load();
            if (!alive) co_return;
        } else if (!OperationsFailure::isQuiet(failure)) {
            const QString text = inviteModelText(failure, SettingsStrings::inviteBindFailed());
            state_.mutate([&](State& s) { s.bindDraft = BindDraft{typed, text}; });
        }
    }
    state_.mutate([](State& s) { s.busy = false; });
}

void InviteModel::reset() {
    generation_.advance();
    state_.mutate([](State& s) {
        s.invite.reset();
        s.load = LoadState::idle();
        s.bindDraft.reset();
    });
}

void InviteModel::showToast(const QString& text) {
    state_.mutate([&](State& s) { s.toast = text; });
}

void InviteModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
