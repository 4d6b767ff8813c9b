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
                                       DeviceMetaDTO deviceMeta)
    : client_(client),
      sessionStore_(sessionStore),
      deviceIdentity_(deviceIdentity),
      deviceMeta_(deviceMeta),
      deviceSignIn_(client, sessionStore, deviceIdentity, std::move(deviceMeta)) {}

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
    const std::optional<StoredSession> session = sessionStore_.current();
    if (!session) co_return LocalSessionCheck::None;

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

}  // namespace qiv
