#include "DataKit/Repositories/AuthRepositoryImpl.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "DataKit/API/RequestCredentials.h"
#include "DataKit/Mappings/AccountServiceMappings.h"
#include "DataKit/Stores/SessionStoreError.h"

namespace qiv {
namespace {

std::string deviceKeyBase64(DeviceIdentity& identity) {
    return requestCredentials(identity).deviceKeyBase64();
}

// The address the account has, else the one typed in; masked either way.
QString maskedAddress(const UserProfileDTO& user, const std::string& typed) {
    const std::string& address = user.email && !user.email->empty() ? *user.email : typed;
    return QString::fromStdString(Log::maskEmail(address));
}

QString codeOf(const DomainError& error) {
    return QString::fromStdString(error.code());
}

}  // namespace

AuthRepositoryImpl::AuthRepositoryImpl(APIClient& client, SessionStore& sessionStore, DeviceIdentity& deviceIdentity,
                                       DeviceMetaDTO deviceMeta, std::function<Date()> now)
    : client_(client),
      sessionStore_(sessionStore),
      deviceIdentity_(deviceIdentity),
      deviceMeta_(deviceMeta),
      deviceSignIn_(client, sessionStore, deviceIdentity, std::move(deviceMeta)),
      now_(now ? std::move(now) : std::function<Date()>([&client] { return client.timeOffset().correctedNow(); })),
      terminator_(client, sessionStore, client.sessionEvents(), client.timeOffset(), sleeper_, deviceSignIn_) {}

QCoro::Task<AuthOutcome> AuthRepositoryImpl::signInWithDevice(CancelToken token) {
    co_return co_await deviceSignIn_(std::move(token));
}

QCoro::Task<UserProfile> AuthRepositoryImpl::loginWithEmail(std::string email, std::string password,
                                                            CancelToken token) {
    const SessionGeneration generation = sessionStore_.sessionGeneration();
    LoginRequestDTO body{email, std::move(password), deviceMeta_, deviceKeyBase64(deviceIdentity_)};
    const AuthResultDTO result = co_await client_.send(APIEndpoints::login(std::move(body)), std::move(token));
    if (!sessionStore_.save(result, generation)) throw DomainError::sessionChanged();
    qCInfo(Log::auth()).noquote() << QStringLiteral("邮箱登录成功：%1").arg(maskedAddress(result.user, email));
    co_return toDomain(result.user);
}

QCoro::Task<void> AuthRepositoryImpl::requestPasswordReset(std::string email, CancelToken token) {
    co_await client_.send(APIEndpoints::requestPasswordReset(PasswordResetRequestDTO{std::move(email)}),
                          std::move(token));
}

QCoro::Task<UserProfile> AuthRepositoryImpl::confirmPasswordReset(std::string email, std::string code,
                                                                  std::string newPassword, CancelToken token) {
    const SessionGeneration generation = sessionStore_.sessionGeneration();
    PasswordResetConfirmRequestDTO body{email, std::move(code), std::move(newPassword), deviceMeta_,
                                        deviceKeyBase64(deviceIdentity_)};
    const AuthResultDTO result =
        co_await client_.send(APIEndpoints::confirmPasswordReset(std::move(body)), std::move(token));
    if (!sessionStore_.save(result, generation)) throw DomainError::sessionChanged();
    qCInfo(Log::auth()).noquote() << QStringLiteral("邮箱重置密码成功：%1").arg(maskedAddress(result.user, email));
    co_return toDomain(result.user);
}

QCoro::Task<LocalSessionCheck> AuthRepositoryImpl::confirmLocalSession(CancelToken token) {
    // An unreadable store is not the same as no session: signing in anew
    // would replace a session that is only out of reach.
    try {
        sessionStore_.checkReadable();
    } catch (const SessionStoreError&) {
        throw DomainError::deviceIdentityUnavailable();
    }
    std::optional<StoredSession> session = sessionStore_.current();
    if (!session) co_return LocalSessionCheck::None;
    if (sessionStore_.hasPendingDeletion()) {
        session = co_await resolvePendingDeletion();
        if (!session) co_return LocalSessionCheck::None;
    }
    // A refresh token still valid needs no request: the client renews the
    // access token when a request needs it.
    if (!session->refreshToken.empty() && session->refreshExpiresAt > now_()) co_return LocalSessionCheck::Usable;

    // Bound to the session found, so neither the renewal nor the clearing
    // touches one that a sign-in stores meanwhile.
    const std::string fingerprint = SessionStore::fingerprint(session->accessToken);
    std::optional<DomainError> failure;
    try {
        const TokenPairDTO tokens = co_await client_.send(
            APIEndpoints::refresh(RefreshRequestDTO{session->refreshToken}, false, fingerprint), std::move(token));
        // A session stored meanwhile keeps its own tokens; either way a usable session is stored.
        (void)sessionStore_.updateTokens(tokens, fingerprint);
        qCInfo(Log::auth()).noquote() << QStringLiteral("冷启动确认会话：刷新令牌仍有效，已续期");
        co_return LocalSessionCheck::Usable;
    } catch (const DomainError& error) {
        failure = error;
    }

    switch (failure->kind()) {
        case DomainError::Kind::Validation:
        case DomainError::Kind::Business:
            // Only the session checked; one stored meanwhile stays.
            (void)sessionStore_.clearTokens(fingerprint, std::nullopt, std::nullopt);
            co_return LocalSessionCheck::ExpiredDeviceValid;
        case DomainError::Kind::Unauthenticated:
        case DomainError::Kind::SessionExpired:
            (void)sessionStore_.clearTokens(fingerprint, std::nullopt, std::nullopt);
            qCInfo(Log::auth()).noquote()
                << QStringLiteral("冷启动确认会话：令牌已失效，设备有效（%1）").arg(codeOf(*failure));
            co_return LocalSessionCheck::ExpiredDeviceValid;
        case DomainError::Kind::DeviceRevoked:
        case DomainError::Kind::AccountBanned:
            qCInfo(Log::auth()).noquote()
                << QStringLiteral("冷启动确认会话：设备已下线或封禁（%1）").arg(codeOf(*failure));
            throw *failure;
        default: throw *failure;
    }
}

QCoro::Task<std::optional<StoredSession>> AuthRepositoryImpl::resolvePendingDeletion() {
    std::optional<DomainError> failure;
    try {
        const SessionTerminator::RunResult result = co_await terminator_.confirmPendingDeletion(false);
        if (result == SessionTerminator::RunResult::Completed) {
            qCInfo(Log::auth()).noquote() << QStringLiteral("冷启动确认：上次删除的账号已删除");
            co_return std::nullopt;
        }
        qCInfo(Log::auth()).noquote() << QStringLiteral("冷启动确认：删除结果仍无法确认，保持待确认");
        co_return sessionStore_.current();
    } catch (const DomainError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = DomainError::unknown(error.what());
    }
    if (failure->kind() == DomainError::Kind::AccountBanned) throw *failure;
    qCInfo(Log::auth()).noquote() << QStringLiteral("冷启动确认：删除未生效（%1）").arg(codeOf(*failure));
    co_return sessionStore_.current();
}

QCoro::Task<void> AuthRepositoryImpl::rotateDeviceIdentity() {
    try {
        (void)deviceIdentity_.rotate();
    } catch (const std::exception&) {
        throw DomainError::deviceIdentityUnavailable();
    }
    const std::optional<std::string> fingerprint = sessionStore_.currentFingerprint();
    if (!fingerprint) co_return;
    if (sessionStore_.clearTokens(fingerprint, SessionRecoveryReason::DeviceAlreadyRegistered, std::nullopt)) {
        qCInfo(Log::auth()).noquote() << QStringLiteral("设备身份已轮换，清理绑定旧设备的本地会话");
    }
}

QCoro::Task<void> AuthRepositoryImpl::logout() {
    (void)co_await terminator_.run(SessionTerminationOperation::Logout);
}

QCoro::Task<bool> AuthRepositoryImpl::hasSession() {
    const std::optional<StoredSession> session = sessionStore_.current();
    co_return session && !session->refreshToken.empty() && session->refreshExpiresAt > now_();
}

QCoro::Task<std::optional<SessionRecoveryReason>> AuthRepositoryImpl::pendingRecovery() {
    co_return sessionStore_.pendingRecovery();
}

QCoro::Task<SessionRecoveryReason> AuthRepositoryImpl::recordPendingRecovery(SessionRecoveryReason reason) {
    try {
        co_return sessionStore_.recordPendingRecovery(reason);
    } catch (const std::exception&) {
        throw DomainError::deviceIdentityUnavailable();
    }
}

QCoro::Task<SessionRecoveryReason> AuthRepositoryImpl::abandonSession(SessionRecoveryReason reason) {
    SessionRecoveryReason pending{};
    try {
        pending = sessionStore_.abandonSession(reason);
    } catch (const std::exception&) {
        throw DomainError::deviceIdentityUnavailable();
    }
    qCInfo(Log::auth()).noquote() << QStringLiteral("放弃本地会话，进入找回（%1）")
                                         .arg(QString::fromUtf8(toWire(reason).data(), toWire(reason).size()));
    co_return pending;
}

QCoro::Task<std::optional<std::string>> AuthRepositoryImpl::lastKnownAccountId() {
    try {
        co_return sessionStore_.lastKnownAccountIdChecked();
    } catch (const std::exception&) {
        throw DomainError::deviceIdentityUnavailable();
    }
}

QCoro::Task<bool> AuthRepositoryImpl::hasEverSignedIn() {
    try {
        co_return sessionStore_.hasEverSignedIn();
    } catch (const SessionStoreError&) {
        throw DomainError::deviceIdentityUnavailable();
    }
}

QCoro::Task<std::optional<AccountDeletionNotice>> AuthRepositoryImpl::pendingRecoveryNotice() {
    if (!sessionStore_.pendingRecovery()) co_return std::nullopt;
    co_return sessionStore_.pendingRecoveryNotice();
}

QCoro::Task<std::optional<UserProfile>> AuthRepositoryImpl::currentUserCached() {
    const std::optional<StoredSession> session = sessionStore_.current();
    if (!session || !session->user) co_return std::nullopt;
    co_return toDomain(*session->user);
}

}  // namespace qiv
