#include "CoreKit/DeviceIdentity.h"

#include "CoreKit/Base64.h"
#include "CoreKit/Hex.h"
#include "CoreKit/Log.h"
#include "CoreKit/SecureRandom.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace qiv {
namespace {

std::string describe(const std::optional<std::int32_t>& status) {
    return status ? "（状态 " + std::to_string(*status) + "）" : std::string();
}

bool isLowerHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The failure of a store call, as the identity reports it: the keychain
// status when there is one, and a public description for the log.
struct StoreFailure {
    std::optional<std::int32_t> status;
    QString description;
};

// Runs one store call; gives its failure, or none when it succeeded.
template <typename Call>
std::optional<StoreFailure> attempt(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const SecureStoreError& error) {
        return StoreFailure{error.status(), QString::fromUtf8(error.what())};
    } catch (const std::exception& error) {
        return StoreFailure{std::nullopt, QString::fromUtf8(error.what())};
    } catch (...) {
        return StoreFailure{std::nullopt, QStringLiteral("未知错误")};
    }
}

}  // namespace

std::string DeviceCredentials::deviceKeyBase64() const {
    return Base64::encode(deviceKey);
}

DeviceCredentials DeviceCredentials::generate() {
    Bytes uuid = SecureRandom::bytes(16);
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x40);  // version 4
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    const std::string hex = Hex::lowercase(uuid);
    std::string id = hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) +
                     '-' + hex.substr(20, 12);
    return DeviceCredentials{std::move(id), SecureRandom::bytes(keyByteCount)};
}

DeviceIdentityError::DeviceIdentityError(Kind kind, std::optional<std::int32_t> status)
    : kind_(kind),
      status_(status),
      description_((kind == Kind::ReadFailed ? "读取设备身份失败" : "保存设备身份失败") + describe(status)) {}

DeviceIdentityError DeviceIdentityError::readFailed(std::optional<std::int32_t> status) {
    return DeviceIdentityError(Kind::ReadFailed, status);
}

DeviceIdentityError DeviceIdentityError::writeFailed(std::optional<std::int32_t> status) {
    return DeviceIdentityError(Kind::WriteFailed, status);
}

DeviceIdentity::DeviceIdentity(SecureStore& store, std::string storageKey)
    : store_(store), storageKey_(std::move(storageKey)) {}

DeviceCredentials DeviceIdentity::credentials() {
    std::lock_guard guard(lock_);
    if (cached_) return *cached_;

    if (const auto record = read(storageKey_)) {
        if (auto stored = decodeRecord(*record)) {
            cached_ = std::move(*stored);
            return *cached_;
        }
        qCCritical(Log::storage()).noquote() << QStringLiteral("设备身份记录损坏，将重新生成");
    }

    std::optional<std::string> legacyId;
    if (const auto bytes = read(legacyDeviceIdKey)) {
        std::string text(bytes->begin(), bytes->end());
        if (isValid(text)) legacyId = std::move(text);
    }
    std::optional<Bytes> legacyKey;
    if (auto bytes = read(legacyDeviceKeyKey); bytes && bytes->size() == DeviceCredentials::keyByteCount) {
        legacyKey = std::move(*bytes);
    }

    DeviceCredentials result = DeviceCredentials::generate();
    // A legacy key alone is not used: a key without its id identifies nothing.
    if (legacyId) {
        result.deviceId = *legacyId;
        if (legacyKey) result.deviceKey = *legacyKey;
    }
    write(result);

    if (legacyId || legacyKey) {
        // The record is saved; leftovers of the old format are harmless.
        attempt([&] { store_.remove(legacyDeviceIdKey); });
        attempt([&] { store_.remove(legacyDeviceKeyKey); });
    }

    cached_ = result;
    return result;
}

DeviceCredentials DeviceIdentity::rotate() {
    std::lock_guard guard(lock_);
    DeviceCredentials fresh = DeviceCredentials::generate();
    write(fresh);
    cached_ = fresh;
    qCInfo(Log::storage()).noquote() << QStringLiteral("设备身份已轮换");
    return fresh;
}

bool DeviceIdentity::isValid(std::string_view deviceId) {
    if (deviceId.size() != 36) return false;
    for (std::size_t i = 0; i < deviceId.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? deviceId[i] != '-' : !isLowerHexDigit(deviceId[i])) return false;
    }
    return true;
}

std::string DeviceIdentity::encodeRecord(const DeviceCredentials& credentials) {
    // Written by hand so that the member order and the escaped slashes stay
    // exactly as earlier versions wrote them. A valid id and Base64 text need
    // no other escaping.
    std::string key;
    for (const char c : credentials.deviceKeyBase64()) {
        if (c == '/') key.push_back('\\');
        key.push_back(c);
    }
    return R"({"device_id":")" + credentials.deviceId + R"(","device_key":")" + key + R"("})";
}

std::optional<DeviceCredentials> DeviceIdentity::decodeRecord(const Bytes& record) {
    const nlohmann::json json = nlohmann::json::parse(record.begin(), record.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto id = json.find("device_id");
    const auto key = json.find("device_key");
    if (id == json.end() || key == json.end() || !id->is_string() || !key->is_string()) return std::nullopt;
    const auto& idText = id->get_ref<const std::string&>();
    if (!isValid(idText)) return std::nullopt;
    auto keyBytes = Base64::decode(key->get_ref<const std::string&>());
    if (!keyBytes || keyBytes->size() != DeviceCredentials::keyByteCount) return std::nullopt;
    return DeviceCredentials{idText, std::move(*keyBytes)};
}

std::optional<Bytes> DeviceIdentity::read(const std::string& key) {
    std::optional<Bytes> value;
    if (const auto failure = attempt([&] { value = store_.get(key); })) {
        qCCritical(Log::storage()).noquote() << QStringLiteral("读取设备身份失败：%1").arg(failure->description);
        throw DeviceIdentityError::readFailed(failure->status);
    }
    return value;
}

void DeviceIdentity::write(const DeviceCredentials& credentials) {
    const std::string record = encodeRecord(credentials);
    if (const auto failure = attempt([&] { store_.set(Bytes(record.begin(), record.end()), storageKey_); })) {
        qCCritical(Log::storage()).noquote() << QStringLiteral("保存设备身份失败：%1").arg(failure->description);
        throw DeviceIdentityError::writeFailed(failure->status);
    }
}

}  // namespace qiv
