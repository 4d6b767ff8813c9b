#include "DataKit/Repositories/DeviceSignIn.h"

#include "CoreKit/Log.h"
#include "DataKit/API/Endpoints/AuthEndpoints.h"
#include "DataKit/API/RequestCredentials.h"
#include "DataKit/Mappings/AccountServiceMappings.h"

namespace qiv {
namespace {

// Takes everything by value: the call must not depend on the DeviceSignIn it
// was started from, which may be a temporary.
QCoro::Task<AuthOutcome> signIn(APIClient* client, SessionStore* store, DeviceIdentity* identity,
                                DeviceMetaDTO deviceMeta, CancelToken token) {
    const SessionGeneration generation = store->sessionGeneration();
    const DeviceCredentials credentials = requestCredentials(*identity);
    // Reading the identity may have waited on the keychain.
    if (store->sessionGeneration() != generation) throw DomainError::sessionChanged();
    const std::optional<std::string> sentWith = store->currentFingerprint();

    DeviceAuthRequestDTO body{std::move(deviceMeta), credentials.deviceKeyBase64()};
    std::optional<AuthResultDTO> result;
    std::optional<DomainError> refusal;
    try {
        result = co_await client->send(APIEndpoints::deviceAuth(std::move(body)), std::move(token));
    } catch (const DomainError& error) {
        if (error.kind() != DomainError::Kind::DeviceAlreadyRegistered &&
            error.kind() != DomainError::Kind::SessionExpired) {
            throw;
        }
        refusal = error;
    }

    if (refusal) {
        // Only the session the request went out with (or still none) is dropped.
        if (store->clearTokens(sentWith, SessionRecoveryReason::DeviceAlreadyRegistered, std::nullopt)) {
            qCInfo(Log::auth()).noquote()
                << QStringLiteral("设备登录被拒（%1），进入找回").arg(QString::fromStdString(refusal->code()));
        }
        // Both refusals mean the same to the caller: this device must go through recovery.
        throw DomainError::deviceAlreadyRegistered();
    }

    if (!store->save(*result, generation)) {
        qCInfo(Log::auth()).noquote() << QStringLiteral("设备登录期间本机已保存其他会话，放弃本次结果");
        throw DomainError::sessionChanged();
    }
    qCInfo(Log::auth()).noquote() << QStringLiteral("设备登录成功：uid=%1 new=%2")
                                         .arg(QString::fromStdString(result->user.uid),
                                              result->isNewAccount ? QStringLiteral("true") : QStringLiteral("false"));
    co_return AuthOutcome{toDomain(result->user), result->isNewAccount};
}

}  // namespace

DeviceSignIn::DeviceSignIn(APIClient& client, SessionStore& sessionStore, DeviceIdentity& deviceIdentity,
                           DeviceMetaDTO deviceMeta)
    : client_(&client),
      sessionStore_(&sessionStore),
      deviceIdentity_(&deviceIdentity),
      deviceMeta_(std::move(deviceMeta)) {}

QCoro::Task<AuthOutcome> DeviceSignIn::operator()(CancelToken token) const {
    return signIn(client_, sessionStore_, deviceIdentity_, deviceMeta_, std::move(token));
}

}  // namespace qiv
