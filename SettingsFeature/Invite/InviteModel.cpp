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
    : QObject(parent), services_(std::move(services)) {}

InviteModel::~InviteModel() = default;

std::optional<QUrl> InviteModel::inviteLink() const {
    if (!invite_ || !OperationsPolicy::isValidInviteCode(invite_->code) || !config_) return std::nullopt;
    const std::string domain = config_->linkDomain();
    if (domain.empty() || !AppConfig::satisfiesHostname(domain)) return std::nullopt;
    const QUrl url(QString::fromStdString("https://" + domain + "/i/" + invite_->code), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QString> InviteModel::qrContent() const {
    if (const std::optional<QUrl> link = inviteLink()) return QString::fromUtf8(link->toEncoded());
    if (!config_) return std::nullopt;
    const std::optional<QUrl> page = config_->linkDownloadPageURL();
    if (!page) return std::nullopt;
    const std::string text = QString::fromUtf8(page->toEncoded()).toStdString();
    const RemoteURLValidation checked = ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::DownloadPage);
    if (!checked.url) return std::nullopt;
    return QString::fromUtf8(checked.url->toEncoded());
}

std::optional<QString> InviteModel::shareText() const {
    if (!invite_) return std::nullopt;
    return SettingsStrings::inviteShareText(QString::fromStdString(invite_->code), qrContent());
}

std::optional<QString> InviteModel::invitedText() const {
    if (!invite_) return std::nullopt;
    return SettingsStrings::invitedCount(static_cast<int>(invite_->invitedCount), invite_->countCapped);
}

bool InviteModel::isActive(const OperationsContent& campaign, Date now) const {
    return (!campaign.startsAt || *campaign.startsAt <= now) && (!campaign.endsAt || *campaign.endsAt >= now);
}

std::optional<int> InviteModel::rewardDays() const {
    if (!invite_) return std::nullopt;
    const Date now = services_.now();
    for (const OperationsContent& campaign : invite_->campaigns) {
        if (campaign.rewardDays && *campaign.rewardDays >= 1 && isActive(campaign, now)) {
            return static_cast<int>(*campaign.rewardDays);
        }
    }
    return std::nullopt;
}

std::vector<OperationsContent> InviteModel::activeCampaigns() const {
    std::vector<OperationsContent> active;
    if (!invite_) return active;
    const Date now = services_.now();
    for (const OperationsContent& campaign : invite_->campaigns) {
        if (isActive(campaign, now)) active.push_back(campaign);
    }
    return active;
}

QCoro::Task<void> InviteModel::appear() {
    const auto alive = lifetime_.watch();
    auto syncConfig = services_.syncConfig;
    AppConfig config = co_await syncConfig->current();
    if (!alive) co_return;
    config_ = std::move(config);
    Q_EMIT changed();
    if (state_.kind == LoadState::Kind::Idle) co_await load();
}

QCoro::Task<void> InviteModel::load() {
    if (state_.kind == LoadState::Kind::Loading) co_return;
    state_ = LoadState::loading();
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.invite;
    std::exception_ptr failure;
    OperationsInvite loaded;
    try {
        loaded = co_await useCase->load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !isCurrent(generation)) co_return;
    if (!failure) {
        invite_ = std::move(loaded);
        state_ = LoadState::loaded();
    } else if (OperationsFailure::isQuiet(failure)) {
        // Not a failure: the next appear() loads again.
        state_ = LoadState::idle();
    } else {
        state_ = LoadState::failed(inviteModelText(failure, SettingsStrings::loadFailed()));
    }
    Q_EMIT changed();
}

void InviteModel::copyCode() {
    if (!invite_) return;
    copy_(QString::fromStdString(invite_->code));
    showToast(SettingsStrings::inviteCodeCopied());
}

void InviteModel::copyLink() {
    const std::optional<QString> content = qrContent();
    if (!content) return;
    copy_(*content);
    showToast(SettingsStrings::inviteLinkCopied());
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
    if (busy_) co_return;
    busy_ = true;
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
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
    if (isCurrent(generation)) {
        if (!failure) {
            toast_ = seconds > 0 ? SettingsStrings::inviteClaimed() : SettingsStrings::inviteNothingToClaim();
            Q_EMIT changed();
            if (seconds >= 1) onRewardClaimed_();
        } else if (!OperationsFailure::isQuiet(failure)) {
            toast_ = inviteModelText(failure, SettingsStrings::inviteClaimFailed());
            Q_EMIT changed();
            if (OperationsFailure::needsReload(failure)) {
                state_ = LoadState::idle();
                co_await load();
                if (!alive) co_return;
            }
        }
    }
    busy_ = false;
    Q_EMIT changed();
}

void InviteModel::startBind() {
    bindDraft_ = BindDraft{};
    Q_EMIT changed();
}

void InviteModel::updateBind(const QString& text) {
    if (!bindDraft_) return;
    bindDraft_ = BindDraft{QString::fromStdString(unicode::graphemePrefix(text.toStdString(), BindDraft::maxLength)),
                           std::nullopt};
    Q_EMIT changed();
}

void InviteModel::cancelBind() {
    if (busy_) return;
    bindDraft_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> InviteModel::confirmBind() {
    if (!bindDraft_ || busy_) co_return;
    const QString typed = bindDraft_->code;
    const std::string normalized = OperationsPolicy::normalizeInviteCode(typed.toStdString());
    if (!OperationsPolicy::isValidInviteCode(normalized)) {
        bindDraft_ = BindDraft{typed, QStringLiteral("邀请码为 6 位大小写字母和数字，请检查后重试")};
        Q_EMIT changed();
        co_return;
    }
    busy_ = true;
    Q_EMIT changed();
    const std::uint64_t generation = generation_;
    const auto alive = lifetime_.watch();
    auto useCase = services_.invite;
    std::exception_ptr failure;
    try {
        static_cast<void>(co_await useCase->bind(normalized));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (isCurrent(generation)) {
        if (!failure) {
            bindDraft_.reset();
            toast_ = SettingsStrings::inviteBound();
            Q_EMIT changed();
            co_await load();
            if (!alive) co_return;
        } else if (!OperationsFailure::isQuiet(failure)) {
            bindDraft_ = BindDraft{typed, inviteModelText(failure, SettingsStrings::inviteBindFailed())};
        }
    }
    busy_ = false;
    Q_EMIT changed();
}

void InviteModel::reset() {
    ++generation_;
    invite_.reset();
    state_ = LoadState::idle();
    bindDraft_.reset();
    Q_EMIT changed();
}

void InviteModel::showToast(const QString& text) {
    toast_ = text;
    Q_EMIT changed();
}

void InviteModel::consumeToast() {
    if (!toast_) return;
    toast_.reset();
    Q_EMIT changed();
}

}  // namespace qiv
