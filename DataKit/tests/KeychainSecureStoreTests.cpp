#include "DataKit/Stores/KeychainSecureStore.h"

#include "CoreKit/Hex.h"
#include "CoreKit/KeychainStore.h"
#include "DataKit/Stores/SecretServiceKeychainBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

namespace qiv {
namespace {

using Mode = KeychainSecureStore::Mode;

// A keychain that records every call and answers scripted statuses first,
// then behaves like a keychain of its own: protected and login items apart.
class ScriptedKeychain final : public KeychainBackend {
public:
    enum class Op { Copy, Update, Add, Remove };
    struct Call {
        Op op;
        KeychainQuery query;
        std::optional<KeychainAttributes> attributes;
    };

    std::vector<Call> calls;
    // Statuses answered by the next calls of an operation, in order.
    std::map<Op, std::deque<std::int32_t>> scripted;
    // Items by (protected keychain?, account).
    std::map<std::pair<bool, std::string>, std::optional<Bytes>> items;

    std::pair<std::int32_t, std::optional<Bytes>> copyMatching(const KeychainQuery& query) override {
        calls.push_back({Op::Copy, query, std::nullopt});
        if (auto s = next(Op::Copy)) return {*s, std::nullopt};
        const auto it = items.find(key(query));
        if (it == items.end()) return {KeychainStatus::itemNotFound, std::nullopt};
        return {KeychainStatus::success, it->second};
    }
    std::int32_t update(const KeychainQuery& query, const KeychainAttributes& attributes) override {
        calls.push_back({Op::Update, query, attributes});
        if (auto s = next(Op::Update)) return *s;
        const auto it = items.find(key(query));
        if (it == items.end()) return KeychainStatus::itemNotFound;
        it->second = attributes.valueData;
        return KeychainStatus::success;
    }
    std::int32_t add(const KeychainQuery& query, const KeychainAttributes& attributes) override {
        calls.push_back({Op::Add, query, attributes});
        if (auto s = next(Op::Add)) return *s;
        items[key(query)] = attributes.valueData;
        return KeychainStatus::success;
    }
    std::int32_t remove(const KeychainQuery& query) override {
        calls.push_back({Op::Remove, query, std::nullopt});
        if (auto s = next(Op::Remove)) return *s;
        return items.erase(key(query)) ? KeychainStatus::success : KeychainStatus::itemNotFound;
    }

    std::vector<Op> ops() const {
        std::vector<Op> result;
        for (const auto& call : calls) result.push_back(call.op);
        return result;
    }

private:
    static std::pair<bool, std::string> key(const KeychainQuery& query) {
        return {query.dataProtectionKeychain, query.account};
    }
    std::optional<std::int32_t> next(Op op) {
        auto& queue = scripted[op];
        if (queue.empty()) return std::nullopt;
        const std::int32_t s = queue.front();
        queue.pop_front();
        return s;
    }
};

using KeychainSecureStoreOp = ScriptedKeychain::Op;

struct KeychainSecureStoreTest : ::testing::Test {
    std::shared_ptr<ScriptedKeychain> keychain = std::make_shared<ScriptedKeychain>();
    std::atomic<int> fallbacks{0};

    KeychainSecureStore make(bool allowFallback) {
        return KeychainSecureStore("com.example.app", allowFallback, keychain, [this] { ++fallbacks; });
    }
    static std::int32_t statusThrown(const std::function<void()>& run) {
        try {
            run();
        } catch (const SecureStoreError& error) {
            return error.status().value_or(1);
        }
        return 0;
    }
};

const Bytes value{'s', 'e', 'c', 'r', 'e', 't'};

TEST_F(KeychainSecureStoreTest, ItemShapeOfEveryOperation) {
    KeychainSecureStore store = make(false);
    store.set(value, "session.v2");
    EXPECT_EQ(store.get("session.v2"), value);
    store.remove("session.v2");

    ASSERT_EQ(keychain->ops(),
              (std::vector<KeychainSecureStoreOp>{KeychainSecureStoreOp::Update, KeychainSecureStoreOp::Add,
                                                  KeychainSecureStoreOp::Copy, KeychainSecureStoreOp::Remove}));
    const KeychainQuery base{"com.example.app", "session.v2", true, false, false};
    EXPECT_EQ(keychain->calls[0].query, base);
    EXPECT_EQ(keychain->calls[1].query, base);
    EXPECT_EQ(keychain->calls[1].attributes,
              (KeychainAttributes{value, KeychainAccessibility::AfterFirstUnlockThisDeviceOnly}));
    EXPECT_EQ(keychain->calls[2].query, (KeychainQuery{"com.example.app", "session.v2", true, true, true}));
    EXPECT_EQ(keychain->calls[3].query, base);
}

TEST_F(KeychainSecureStoreTest, MissingItemsAreNoFailure) {
    KeychainSecureStore store = make(false);
    EXPECT_EQ(store.get("absent"), std::nullopt);
    EXPECT_NO_THROW(store.remove("absent"));
    // An existing item is updated in one call, without an add.
    keychain->items[{true, "k"}] = Bytes{'o'};
    keychain->calls.clear();
    store.set(value, "k");
    EXPECT_EQ(keychain->ops(), std::vector<KeychainSecureStoreOp>{KeychainSecureStoreOp::Update});
    EXPECT_EQ(keychain->items[(std::pair<bool, std::string>{true, "k"})], value);
}

TEST_F(KeychainSecureStoreTest, SuccessWithoutDataReadsAsNothing) {
    keychain->items[{true, "k"}] = std::nullopt;
    EXPECT_EQ(make(false).get("k"), std::nullopt);
}

// Every failure surfaces with the status of the last call; with the fall-back
// off (the application's store) the missing-entitlement status is one of them
// and the mode never changes.
TEST_F(KeychainSecureStoreTest, FailuresCarryTheirStatus) {
    struct Case {
        const char* name;
        KeychainSecureStoreOp scriptedOp;
        std::int32_t status;
        std::function<void(KeychainSecureStore&)> run;
    };
    const std::vector<Case> cases = {
        {"get refused", KeychainSecureStoreOp::Copy, -25308, [](KeychainSecureStore& s) { s.get("k"); }},
        {"get entitlement", KeychainSecureStoreOp::Copy, KeychainStatus::missingEntitlement,
         [](KeychainSecureStore& s) { s.get("k"); }},
        {"update refused", KeychainSecureStoreOp::Update, -25293, [](KeychainSecureStore& s) { s.set(value, "k"); }},
        {"add refused", KeychainSecureStoreOp::Add, -30002, [](KeychainSecureStore& s) { s.set(value, "k"); }},
        {"add entitlement", KeychainSecureStoreOp::Add, KeychainStatus::missingEntitlement,
         [](KeychainSecureStore& s) { s.set(value, "k"); }},
        {"remove refused", KeychainSecureStoreOp::Remove, -31002, [](KeychainSecureStore& s) { s.remove("k"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain = std::make_shared<ScriptedKeychain>();
        keychain->scripted[c.scriptedOp].push_back(c.status);
        KeychainSecureStore store = make(false);
        EXPECT_EQ(statusThrown([&] { c.run(store); }), c.status);
        EXPECT_EQ(store.mode(), Mode::DataProtection);
        for (const auto& call : keychain->calls) EXPECT_TRUE(call.query.dataProtectionKeychain);
    }
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(KeychainSecureStoreTest, FallbackSwitchesOnceAndRetriesInTheLoginKeychain) {
    keychain->items[{false, "k"}] = value;
    keychain->scripted[KeychainSecureStoreOp::Copy].push_back(KeychainStatus::missingEntitlement);
    KeychainSecureStore store = make(true);
    EXPECT_EQ(store.get("k"), value);
    EXPECT_EQ(store.mode(), Mode::LegacyLoginKeychain);
    EXPECT_EQ(fallbacks, 1);
    ASSERT_EQ(keychain->calls.size(), 2u);
    EXPECT_TRUE(keychain->calls[0].query.dataProtectionKeychain);
    EXPECT_FALSE(keychain->calls[1].query.dataProtectionKeychain);

    // Later operations start in the login keychain and report nothing more.
    store.set(value, "other");
    store.remove("other");
    for (std::size_t i = 2; i < keychain->calls.size(); ++i)
        EXPECT_FALSE(keychain->calls[i].query.dataProtectionKeychain);
    EXPECT_EQ(fallbacks, 1);
}

// The line the application's store writes when it switches keychains.
TEST(KeychainSecureStoreText, FallbackLogLineNamesTheUnsignedDevelopmentBuild) {
    EXPECT_STREQ(KeychainSecureStore::fallbackLogMessage, "数据保护钥匙串不可用（未签名的开发构建），已回退登录钥匙串");
}

TEST_F(KeychainSecureStoreTest, FallbackFromTheAddRetriesTheUpdate) {
    keychain->scripted[KeychainSecureStoreOp::Add].push_back(KeychainStatus::missingEntitlement);
    KeychainSecureStore store = make(true);
    store.set(value, "k");
    EXPECT_EQ(keychain->ops(),
              (std::vector<KeychainSecureStoreOp>{KeychainSecureStoreOp::Update, KeychainSecureStoreOp::Add,
                                                  KeychainSecureStoreOp::Update, KeychainSecureStoreOp::Add}));
    EXPECT_FALSE(keychain->calls[2].query.dataProtectionKeychain);
    EXPECT_EQ(keychain->items[(std::pair<bool, std::string>{false, "k"})], value);
    EXPECT_EQ(fallbacks, 1);
}

TEST_F(KeychainSecureStoreTest, ASecondRefusalAfterTheSwitchIsThrown) {
    keychain->scripted[KeychainSecureStoreOp::Remove] = {KeychainStatus::missingEntitlement,
                                                         KeychainStatus::missingEntitlement};
    KeychainSecureStore store = make(true);
    EXPECT_EQ(statusThrown([&] { store.remove("k"); }), KeychainStatus::missingEntitlement);
    EXPECT_EQ(store.mode(), Mode::LegacyLoginKeychain);
    EXPECT_EQ(keychain->calls.size(), 2u);
}

// Against the real Secret Service (scripts/test provides a throw-away keyring).
TEST(KeychainSecureStoreSecretService, RoundTripAndTheTwoKeychainsStayApart) {
    const std::string service = "com.veltrasso.client.tests.keychain." + Hex::random(8);
    const auto store = KeychainSecureStore::forApplication(service);
    try {
        store->get("probe");
    } catch (const SecureStoreError& error) {
        FAIL() << "The Secret Service is not reachable (" << error.what() << "); run through scripts/test.";
    }
    store->set(value, "device.identity.v2");
    store->set(Bytes{'n', 'e', 'w'}, "device.identity.v2");
    EXPECT_EQ(store->get("device.identity.v2"), (Bytes{'n', 'e', 'w'}));
    // The items are the service's ordinary items.
    EXPECT_EQ(KeychainStore(service).get("device.identity.v2"), (Bytes{'n', 'e', 'w'}));

    SecretServiceKeychainBackend backend;
    const KeychainQuery login{service, "device.identity.v2", false, true, true};
    EXPECT_EQ(backend.copyMatching(login).first, KeychainStatus::itemNotFound);
    EXPECT_EQ(backend.update(login, KeychainAttributes{value}), KeychainStatus::itemNotFound);

    store->remove("device.identity.v2");
    EXPECT_EQ(store->get("device.identity.v2"), std::nullopt);
    EXPECT_NO_THROW(store->remove("device.identity.v2"));
}

}  // namespace
}  // namespace qiv
