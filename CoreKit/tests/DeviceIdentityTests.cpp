#include "CoreKit/DeviceIdentity.h"

#include "CoreKit/Base64.h"
#include "CoreKit/InMemorySecureStore.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <thread>

namespace qiv {
namespace {

using test::bytesOf;
using test::keychainStatus;
using test::LogCapture;
using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;
using Call = ScriptedSecureStore::Call;

const std::string validId = "0f8e6a52-3c1d-4b7a-9e2f-5a6b7c8d9e0f";
const std::string otherValidId = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

Bytes keyOf(std::uint8_t byte, std::size_t count = DeviceCredentials::keyByteCount) {
    return Bytes(count, byte);
}

Bytes record(const std::string& id, const Bytes& key) {
    return bytesOf(R"({"device_id":")" + id + R"(","device_key":")" + Base64::encode(key) + R"("})");
}

std::vector<std::string> storedKeys(const ScriptedSecureStore& store) {
    std::vector<std::string> keys;
    for (const auto& entry : store.contents()) keys.push_back(entry.first);
    return keys;
}

// Log lines of the storage category at one level.
std::vector<QString> storageLines(const LogCapture& capture, QtMsgType level) {
    std::vector<QString> texts;
    for (const auto& line : capture.lines()) {
        if (line.category == QLatin1String("com.veltrasso.client.storage") && line.level == level)
            texts.push_back(line.text);
    }
    return texts;
}

const QString damagedText = QStringLiteral("设备身份记录损坏，将重新生成");

template <typename Fn>
DeviceIdentityError identityError(Fn&& fn) {
    try {
        fn();
    } catch (const DeviceIdentityError& error) {
        return error;
    }
    ADD_FAILURE() << "expected a DeviceIdentityError";
    return DeviceIdentityError::readFailed(-1);
}

TEST(DeviceCredentials, GenerateMakesAVersion4IdAnd32ByteKey) {
    const auto a = DeviceCredentials::generate();
    const auto b = DeviceCredentials::generate();
    EXPECT_TRUE(DeviceIdentity::isValid(a.deviceId)) << a.deviceId;
    EXPECT_EQ(a.deviceId[14], '4');
    EXPECT_NE(std::string("89ab").find(a.deviceId[19]), std::string::npos) << a.deviceId;
    EXPECT_EQ(a.deviceKey.size(), 32u);
    EXPECT_EQ(a.deviceKeyBase64().size(), 44u);
    EXPECT_EQ(a.deviceKeyBase64().back(), '=');
    EXPECT_EQ(Base64::decode(a.deviceKeyBase64()), a.deviceKey);
    EXPECT_NE(a.deviceId, b.deviceId);
    EXPECT_NE(a.deviceKey, b.deviceKey);
}

TEST(DeviceIdentity, ValidIds) {
    const std::pair<std::string, bool> cases[] = {
        {validId, true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"0F8E6A52-3C1D-4B7A-9E2F-5A6B7C8D9E0F", false},  // uppercase
        {"0f8e6a52-3c1d-4b7a-9e2f-5A6b7c8d9e0f", false},
        {"0f8e6a52-3c1d-4b7a-9e2f-5a6b7c8d9e0", false},    // 35
        {"0f8e6a52-3c1d-4b7a-9e2f-5a6b7c8d9e0f0", false},  // 37
        {"0f8e6a523-c1d-4b7a-9e2f-5a6b7c8d9e0f", false},   // hyphen moved
        {"0f8e6a52-3c1d-4b7a-9e2f-5a6b7c8d9e0g", false},
        {"0f8e6a52x3c1d-4b7a-9e2f-5a6b7c8d9e0f", false},
        {"{f8e6a52-3c1d-4b7a-9e2f-5a6b7c8d9e0}", false},
        {"0f8e6a5203c1d04b7a09e2f05a6b7c8d9e0f", false},
        {"", false},
    };
    for (const auto& [id, valid] : cases) EXPECT_EQ(DeviceIdentity::isValid(id), valid) << id;
}

TEST(DeviceIdentity, RecordIsWrittenExactlyAsBefore) {
    const DeviceCredentials credentials{validId, keyOf(0xFF)};
    // 32 bytes of FF: 42 slashes and "8=".
    std::string key;
    for (int i = 0; i < 42; ++i) key += "\\/";
    EXPECT_EQ(DeviceIdentity::encodeRecord(credentials),
              R"({"device_id":")" + validId + R"(","device_key":")" + key + R"(8="})");
    const std::string encoded = DeviceIdentity::encodeRecord(credentials);
    EXPECT_EQ(DeviceIdentity::decodeRecord(Bytes(encoded.begin(), encoded.end())), credentials);
}

TEST(DeviceIdentity, RecordReadingIgnoresOtherMembersAndLayout) {
    const Bytes key = keyOf(0xFB);
    const std::string b64 = Base64::encode(key);
    const DeviceCredentials expected{validId, key};
    for (const std::string& text : {
             R"({"device_key":")" + b64 + R"(","device_id":")" + validId + R"("})",
             R"({ "extra": [1, 2], "device_id" : ")" + validId + R"(", "device_key": ")" + b64 + R"(", "n": null })",
             "\n{\"device_id\":\"" + validId + "\",\"device_key\":\"" + b64 + "\"}\n",
         }) {
        EXPECT_EQ(DeviceIdentity::decodeRecord(bytesOf(text)), expected) << text;
    }
}

TEST(DeviceIdentity, EmptyStoreCreatesAndWritesOnlyTheRecord) {
    ScriptedSecureStore store;
    DeviceIdentity identity(store);
    const auto first = identity.credentials();
    EXPECT_TRUE(DeviceIdentity::isValid(first.deviceId));
    EXPECT_EQ(first.deviceKey.size(), 32u);
    EXPECT_EQ(store.calls(), (std::vector<Call>{{Op::Get, "device.identity.v2"},
                                                {Op::Get, "device.id.v1"},
                                                {Op::Get, "device.key.v1"},
                                                {Op::Set, "device.identity.v2"}}));
    const std::string written = [&] {
        const Bytes bytes = store.contents().at("device.identity.v2");
        return std::string(bytes.begin(), bytes.end());
    }();
    EXPECT_EQ(written, DeviceIdentity::encodeRecord(first));

    store.clearCalls();
    EXPECT_EQ(identity.credentials(), first);
    EXPECT_TRUE(store.calls().empty()) << "a cached identity never touches the store";

    // A new process finds the same identity.
    DeviceIdentity later(store);
    EXPECT_EQ(later.credentials(), first);
}

TEST(DeviceIdentity, SoundRecordIsReadAndCached) {
    const DeviceCredentials stored{validId, keyOf(7)};
    ScriptedSecureStore store(
        {{"device.identity.v2", record(validId, keyOf(7))}, {"device.id.v1", bytesOf(otherValidId)}});
    DeviceIdentity identity(store);
    EXPECT_EQ(identity.credentials(), stored);
    EXPECT_EQ(store.calls(), (std::vector<Call>{{Op::Get, "device.identity.v2"}}));
    EXPECT_EQ(store.contents().count("device.id.v1"), 1u) << "legacy items are only looked at without a record";
}

TEST(DeviceIdentity, CustomStorageKey) {
    ScriptedSecureStore store;
    DeviceIdentity identity(store, "tests.identity");
    identity.credentials();
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"tests.identity"});
}

TEST(DeviceIdentity, DamagedRecordIsLoggedAndReplaced) {
    const std::string goodKey = Base64::encode(keyOf(1));
    const std::vector<std::pair<std::string, Bytes>> damaged = {
        {"uppercase id", record("0F8E6A52-3C1D-4B7A-9E2F-5A6B7C8D9E0F", keyOf(1))},
        {"31-byte key", record(validId, keyOf(1, 31))},
        {"33-byte key", record(validId, keyOf(1, 33))},
        {"key not Base64", bytesOf(R"({"device_id":")" + validId + R"(","device_key":"not base64!"})")},
        {"missing key", bytesOf(R"({"device_id":")" + validId + R"("})")},
        {"id of another type", bytesOf(R"({"device_id":5,"device_key":")" + goodKey + R"("})")},
        {"null key", bytesOf(R"({"device_id":")" + validId + R"(","device_key":null})")},
        {"array", bytesOf("[1,2]")},
        {"not JSON", bytesOf("device")},
        {"empty", Bytes{}},
        {"invalid UTF-8", Bytes{'{', '"', 0xFF, '"', ':', '1', '}'}},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        ScriptedSecureStore store({{"device.identity.v2", bytes}});
        DeviceIdentity identity(store);
        LogCapture capture;
        const auto credentials = identity.credentials();
        EXPECT_NE(credentials.deviceId, validId);
        EXPECT_TRUE(DeviceIdentity::isValid(credentials.deviceId));
        EXPECT_EQ(storageLines(capture, QtCriticalMsg), std::vector<QString>{damagedText});
        const std::string rewritten = DeviceIdentity::encodeRecord(credentials);
        EXPECT_EQ(store.contents().at("device.identity.v2"), Bytes(rewritten.begin(), rewritten.end()));
    }
}

TEST(DeviceIdentity, DamagedRecordWithLegacyIdKeepsTheLegacyId) {
    ScriptedSecureStore store(
        {{"device.identity.v2", record(validId, keyOf(1, 31))}, {"device.id.v1", bytesOf(otherValidId)}});
    DeviceIdentity identity(store);
    const auto credentials = identity.credentials();
    EXPECT_EQ(credentials.deviceId, otherValidId);
    EXPECT_NE(credentials.deviceKey, keyOf(1));
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"device.identity.v2"});
}

TEST(DeviceIdentity, LegacyIdWithoutKeyGetsAFreshKey) {
    ScriptedSecureStore store({{"device.id.v1", bytesOf(validId)}});
    DeviceIdentity identity(store);
    const auto credentials = identity.credentials();
    EXPECT_EQ(credentials.deviceId, validId);
    EXPECT_EQ(credentials.deviceKey.size(), 32u);
    const auto calls = store.calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[3], (Call{Op::Set, "device.identity.v2"}));
    EXPECT_EQ(calls[4], (Call{Op::Remove, "device.id.v1"}));
    EXPECT_EQ(calls[5], (Call{Op::Remove, "device.key.v1"}));
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"device.identity.v2"});
}

TEST(DeviceIdentity, LegacyIdAndKeyAreMigrated) {
    ScriptedSecureStore store({{"device.id.v1", bytesOf(validId)}, {"device.key.v1", keyOf(0x5A)}});
    DeviceIdentity identity(store);
    EXPECT_EQ(identity.credentials(), (DeviceCredentials{validId, keyOf(0x5A)}));
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"device.identity.v2"});
}

TEST(DeviceIdentity, LegacyKeyAloneIsDropped) {
    ScriptedSecureStore store({{"device.key.v1", keyOf(0x5A)}});
    DeviceIdentity identity(store);
    const auto credentials = identity.credentials();
    EXPECT_NE(credentials.deviceKey, keyOf(0x5A));
    EXPECT_EQ(store.count(Op::Remove), 2u);
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"device.identity.v2"});
}

TEST(DeviceIdentity, LegacyKeyOfTheWrongLengthIsNotUsed) {
    ScriptedSecureStore store({{"device.id.v1", bytesOf(validId)}, {"device.key.v1", keyOf(0x5A, 31)}});
    DeviceIdentity identity(store);
    const auto credentials = identity.credentials();
    EXPECT_EQ(credentials.deviceId, validId);
    EXPECT_EQ(credentials.deviceKey.size(), 32u);
    EXPECT_NE(credentials.deviceKey, keyOf(0x5A));
    EXPECT_EQ(storedKeys(store), std::vector<std::string>{"device.identity.v2"});
}

TEST(DeviceIdentity, InvalidLegacyIdStaysWhenNothingIsMigrated) {
    for (const Bytes& legacy :
         {bytesOf("0F8E6A52-3C1D-4B7A-9E2F-5A6B7C8D9E0F"), bytesOf("device-1"), Bytes{0xFF, 0xFE}}) {
        ScriptedSecureStore store({{"device.id.v1", legacy}});
        DeviceIdentity identity(store);
        const auto credentials = identity.credentials();
        EXPECT_TRUE(DeviceIdentity::isValid(credentials.deviceId));
        EXPECT_EQ(store.count(Op::Remove), 0u);
        EXPECT_EQ(store.contents().at("device.id.v1"), legacy);
    }
}

TEST(DeviceIdentity, ReadFailuresAreReportedAndNeverRegenerate) {
    struct Case {
        const char* name;
        std::string failingKey;
        std::exception_ptr failure;
        DeviceIdentityError expected;
        QString logged;
    };
    const Case cases[] = {
        {"record, keychain status", "device.identity.v2", keychainStatus(-30002),
         DeviceIdentityError::readFailed(-30002), QStringLiteral("读取设备身份失败：安全存储返回意外状态 -30002")},
        {"record, other failure", "device.identity.v2", std::make_exception_ptr(std::runtime_error("总线断开")),
         DeviceIdentityError::readFailed(std::nullopt), QStringLiteral("读取设备身份失败：总线断开")},
        {"record, group unavailable", "device.identity.v2",
         std::make_exception_ptr(SecureStoreError::accessGroupUnavailable()),
         DeviceIdentityError::readFailed(std::nullopt), QStringLiteral("读取设备身份失败：共享访问组不可用")},
        {"legacy id", "device.id.v1", keychainStatus(-30002), DeviceIdentityError::readFailed(-30002),
         QStringLiteral("读取设备身份失败：安全存储返回意外状态 -30002")},
        {"legacy key", "device.key.v1", keychainStatus(-30003), DeviceIdentityError::readFailed(-30003),
         QStringLiteral("读取设备身份失败：安全存储返回意外状态 -30003")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A damaged record makes the legacy reads happen.
        ScriptedSecureStore store({{"device.identity.v2", bytesOf("{}")}, {"device.id.v1", bytesOf(validId)}});
        store.failOn(Op::Get, c.failingKey, c.failure);
        DeviceIdentity identity(store);
        LogCapture capture;
        EXPECT_EQ(identityError([&] { identity.credentials(); }), c.expected);
        const auto errors = storageLines(capture, QtCriticalMsg);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back(), c.logged);
        EXPECT_EQ(store.count(Op::Set), 0u);
        EXPECT_EQ(store.count(Op::Remove), 0u);

        // Nothing was cached: once the store reads again, the next call succeeds.
        store.clearFailures();
        EXPECT_NO_THROW(identity.credentials());
    }
}

TEST(DeviceIdentity, WriteFailureKeepsLegacyItemsAndCachesNothing) {
    ScriptedSecureStore store({{"device.id.v1", bytesOf(validId)}, {"device.key.v1", keyOf(3)}});
    store.failOn(Op::Set, std::nullopt, keychainStatus(-61));
    DeviceIdentity identity(store);
    LogCapture capture;
    EXPECT_EQ(identityError([&] { identity.credentials(); }), DeviceIdentityError::writeFailed(-61));
    EXPECT_EQ(storageLines(capture, QtCriticalMsg),
              std::vector<QString>{QStringLiteral("保存设备身份失败：安全存储返回意外状态 -61")});
    EXPECT_EQ(store.count(Op::Remove), 0u);
    EXPECT_EQ(store.contents().size(), 2u);

    store.clearFailures();
    store.clearCalls();
    EXPECT_EQ(identity.credentials(), (DeviceCredentials{validId, keyOf(3)}));
    EXPECT_EQ(store.count(Op::Get), 3u) << "a failed call leaves nothing cached";
}

TEST(DeviceIdentity, WriteFailureOfAnotherKindHasNoStatus) {
    ScriptedSecureStore store;
    store.failOn(Op::Set, std::nullopt, std::make_exception_ptr(std::runtime_error("disk full")));
    DeviceIdentity identity(store);
    EXPECT_EQ(identityError([&] { identity.credentials(); }), DeviceIdentityError::writeFailed(std::nullopt));
}

TEST(DeviceIdentity, FailedLegacyRemovalsAreIgnored) {
    ScriptedSecureStore store({{"device.id.v1", bytesOf(validId)}, {"device.key.v1", keyOf(3)}});
    store.failOn(Op::Remove, "device.id.v1", keychainStatus(-1));
    DeviceIdentity identity(store);
    EXPECT_EQ(identity.credentials(), (DeviceCredentials{validId, keyOf(3)}));
    // The second removal is still tried after the first one failed.
    EXPECT_EQ(store.count(Op::Remove), 2u);
    EXPECT_EQ(store.contents().count("device.key.v1"), 0u);
}

TEST(DeviceIdentity, RotateReplacesStoredAndCachedCredentials) {
    ScriptedSecureStore store({{"device.identity.v2", record(validId, keyOf(7))}});
    DeviceIdentity identity(store);
    const auto old = identity.credentials();
    store.clearCalls();
    LogCapture capture;
    const auto rotated = identity.rotate();
    EXPECT_NE(rotated.deviceId, old.deviceId);
    EXPECT_NE(rotated.deviceKey, old.deviceKey);
    EXPECT_EQ(store.calls(), (std::vector<Call>{{Op::Set, "device.identity.v2"}})) << "rotation reads nothing";
    EXPECT_EQ(storageLines(capture, QtInfoMsg), std::vector<QString>{QStringLiteral("设备身份已轮换")});
    EXPECT_EQ(identity.credentials(), rotated);
    EXPECT_EQ(DeviceIdentity(store).credentials(), rotated);
}

TEST(DeviceIdentity, RotateFirstCachesWithoutReading) {
    ScriptedSecureStore store;
    DeviceIdentity identity(store);
    const auto rotated = identity.rotate();
    EXPECT_EQ(identity.credentials(), rotated);
    EXPECT_EQ(store.count(Op::Get), 0u);
}

TEST(DeviceIdentity, FailedRotationKeepsTheOldCredentials) {
    ScriptedSecureStore store({{"device.identity.v2", record(validId, keyOf(7))}});
    DeviceIdentity identity(store);
    const auto old = identity.credentials();
    store.failOn(Op::Set, std::nullopt, keychainStatus(-30002));
    LogCapture capture;
    EXPECT_EQ(identityError([&] { identity.rotate(); }), DeviceIdentityError::writeFailed(-30002));
    EXPECT_TRUE(storageLines(capture, QtInfoMsg).empty());
    EXPECT_EQ(identity.credentials(), old);
    EXPECT_EQ(store.contents().at("device.identity.v2"), record(validId, keyOf(7)));
}

TEST(DeviceIdentity, ConcurrentFirstCallersShareOneIdentity) {
    ScriptedSecureStore store;
    DeviceIdentity identity(store);
    std::vector<DeviceCredentials> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = identity.credentials(); });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, results.front());
    EXPECT_EQ(store.count(Op::Set), 1u);
}

TEST(DeviceIdentity, SecretsNeverReachTheLog) {
    ScriptedSecureStore store({{"device.key.v1", keyOf(0x41)}, {"device.id.v1", bytesOf(validId)}});
    store.failOn(Op::Set, std::nullopt, keychainStatus(-61));
    DeviceIdentity identity(store);
    LogCapture capture;
    EXPECT_THROW(identity.credentials(), DeviceIdentityError);
    EXPECT_THROW(identity.rotate(), DeviceIdentityError);
    const QString log = capture.joined();
    EXPECT_FALSE(log.contains(QString::fromStdString(Base64::encode(keyOf(0x41)))));
    EXPECT_FALSE(log.contains(QStringLiteral("AAAAAAAA")));  // the key as text
}

TEST(DeviceIdentity, WorksOverTheInMemoryStore) {
    InMemorySecureStore store;
    DeviceIdentity identity(store);
    const auto credentials = identity.credentials();
    EXPECT_EQ(store.keys(), std::vector<std::string>{"device.identity.v2"});
    EXPECT_EQ(DeviceIdentity::decodeRecord(*store.get("device.identity.v2")), credentials);
}

TEST(DeviceIdentityError, EqualityAndDescription) {
    EXPECT_EQ(DeviceIdentityError::readFailed(5), DeviceIdentityError::readFailed(5));
    EXPECT_NE(DeviceIdentityError::readFailed(5), DeviceIdentityError::readFailed(6));
    EXPECT_NE(DeviceIdentityError::readFailed(5), DeviceIdentityError::readFailed());
    EXPECT_NE(DeviceIdentityError::readFailed(5), DeviceIdentityError::writeFailed(5));
    EXPECT_EQ(DeviceIdentityError::writeFailed().status(), std::nullopt);
    EXPECT_STREQ(DeviceIdentityError::readFailed(-30002).what(), "读取设备身份失败（状态 -30002）");
    EXPECT_STREQ(DeviceIdentityError::writeFailed().what(), "保存设备身份失败");
}

TEST(SecureStoreError, EqualityAndDescription) {
    EXPECT_EQ(SecureStoreError::unexpectedStatus(-1), SecureStoreError::unexpectedStatus(-1));
    EXPECT_NE(SecureStoreError::unexpectedStatus(-1), SecureStoreError::unexpectedStatus(-2));
    EXPECT_NE(SecureStoreError::unexpectedStatus(0), SecureStoreError::accessGroupUnavailable());
    EXPECT_EQ(SecureStoreError::accessGroupUnavailable().status(), std::nullopt);
    EXPECT_EQ(SecureStoreError::unexpectedStatus(-3).status(), -3);
    EXPECT_STREQ(SecureStoreError::unexpectedStatus(-30002).what(), "安全存储返回意外状态 -30002");
}

}  // namespace
}  // namespace qiv
