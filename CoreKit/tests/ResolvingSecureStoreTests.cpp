#include "CoreKit/ResolvingSecureStore.h"

#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qiv {
namespace {

using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;

// Makes scripted stores, remembers them and the decisions reported.
struct Harness {
    std::mutex lock;
    std::vector<std::optional<std::string>> groupsMade;
    std::vector<std::shared_ptr<ScriptedSecureStore>> made;
    std::vector<KeychainGroupDecision> decisions;
    // Whether stores made for a group fail their writes.
    std::atomic<bool> groupBroken{false};
    std::atomic<bool> groupRemovalBroken{false};

    ResolvingSecureStore store(std::optional<std::string> group, bool allowFallback) {
        return ResolvingSecureStore(
            std::move(group), allowFallback,
            [this](const std::optional<std::string>& accessGroup) {
                auto store = std::make_shared<ScriptedSecureStore>();
                if (accessGroup && groupBroken) store->failOn(Op::Set, std::nullopt, test::keychainStatus(-31002));
                if (accessGroup && groupRemovalBroken)
                    store->failOn(Op::Remove, std::nullopt, test::keychainStatus(-32024));
                std::lock_guard guard(lock);
                groupsMade.push_back(accessGroup);
                made.push_back(store);
                return store;
            },
            [this](KeychainGroupDecision decision) {
                std::lock_guard guard(lock);
                decisions.push_back(decision);
            });
    }
};

TEST(ResolvingSecureStore, WithoutGroupNeverProbes) {
    Harness h;
    auto store = h.store(std::nullopt, false);
    store.set(test::bytesOf("v"), "k");
    EXPECT_EQ(store.get("k"), test::bytesOf("v"));
    store.remove("k");
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::DefaultGroup});
    ASSERT_EQ(h.made.size(), 1u);
    EXPECT_EQ(h.groupsMade.front(), std::nullopt);
    EXPECT_EQ(h.made.front()->calls(),
              (std::vector<ScriptedSecureStore::Call>{{Op::Set, "k"}, {Op::Get, "k"}, {Op::Remove, "k"}}));
}

TEST(ResolvingSecureStore, EmptyGroupIsNoGroup) {
    Harness h;
    auto store = h.store(std::string(), false);
    EXPECT_EQ(store.get("k"), std::nullopt);
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::DefaultGroup});
    EXPECT_EQ(h.groupsMade.front(), std::nullopt);
}

TEST(ResolvingSecureStore, WorkingGroupIsKeptAfterOneProbe) {
    Harness h;
    auto store = h.store("group.shared", false);
    store.set(test::bytesOf("v"), "k");
    EXPECT_EQ(store.get("k"), test::bytesOf("v"));
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::SharedGroup});
    ASSERT_EQ(h.made.size(), 1u);
    EXPECT_EQ(h.groupsMade.front(), "group.shared");
    const auto contents = h.made.front()->contents();
    EXPECT_EQ(contents.count("keychain.group.probe"), 0u);
    EXPECT_EQ(contents.count("k"), 1u);
    EXPECT_EQ(h.made.front()->count(Op::Set), 2u);  // the probe and the one write
}

TEST(ResolvingSecureStore, FailedProbeFallsBackOnceAndForAll) {
    Harness h;
    h.groupBroken = true;
    auto store = h.store("group.shared", true);
    store.set(test::bytesOf("v"), "k");
    EXPECT_EQ(store.get("k"), test::bytesOf("v"));
    store.remove("k");
    EXPECT_EQ(store.get("k"), std::nullopt);
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::FallbackToDefault});
    ASSERT_EQ(h.made.size(), 2u);
    EXPECT_EQ(h.groupsMade, (std::vector<std::optional<std::string>>{"group.shared", std::nullopt}));
    // Only the probe went to the group's store; everything else to the default one.
    EXPECT_EQ(h.made[0]->calls(), (std::vector<ScriptedSecureStore::Call>{{Op::Set, "keychain.group.probe"}}));
    EXPECT_EQ(h.made[1]->count(Op::Get), 2u);
}

TEST(ResolvingSecureStore, ProbeWhoseRemovalFailsAlsoFallsBack) {
    Harness h;
    h.groupRemovalBroken = true;
    auto store = h.store("group.shared", true);
    store.set(test::bytesOf("v"), "k");
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::FallbackToDefault});
    EXPECT_EQ(h.made[1]->contents().count("k"), 1u);
}

TEST(ResolvingSecureStore, WithoutFallbackEveryOperationFailsUntilTheGroupWorks) {
    Harness h;
    h.groupBroken = true;
    auto store = h.store("group.shared", false);
    for (int i = 0; i < 3; ++i) {
        try {
            if (i == 0) store.get("k");
            if (i == 1) store.set(test::bytesOf("v"), "k");
            if (i == 2) store.remove("k");
            FAIL() << "operation " << i << " should fail";
        } catch (const SecureStoreError& error) {
            EXPECT_EQ(error, SecureStoreError::accessGroupUnavailable());
        }
    }
    EXPECT_EQ(h.decisions, std::vector<KeychainGroupDecision>(3, KeychainGroupDecision::Unavailable));
    EXPECT_EQ(h.made.size(), 3u);
    for (const auto& group : h.groupsMade) EXPECT_EQ(group, "group.shared");

    h.groupBroken = false;
    store.set(test::bytesOf("v"), "k");
    EXPECT_EQ(store.get("k"), test::bytesOf("v"));
    EXPECT_EQ(h.decisions.back(), KeychainGroupDecision::SharedGroup);
    EXPECT_EQ(h.decisions.size(), 4u);
    EXPECT_EQ(h.made.size(), 4u);
}

TEST(ResolvingSecureStore, FailuresOfTheResolvedStorePassThrough) {
    auto inner = std::make_shared<ScriptedSecureStore>();
    inner->failOn(Op::Get, "k", test::keychainStatus(-30002));
    ResolvingSecureStore store(std::nullopt, false, [inner](const auto&) { return inner; });
    try {
        store.get("k");
        FAIL() << "the failure should pass through";
    } catch (const SecureStoreError& error) {
        EXPECT_EQ(error, SecureStoreError::unexpectedStatus(-30002));
    }
    EXPECT_EQ(store.get("other"), std::nullopt);
}

TEST(ResolvingSecureStore, ConcurrentFirstOperationsShareOneResolution) {
    Harness h;
    auto store = h.store("group.shared", true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&store, t] { store.set(Bytes{static_cast<std::uint8_t>(t)}, std::to_string(t)); });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(h.decisions, std::vector{KeychainGroupDecision::SharedGroup});
    ASSERT_EQ(h.made.size(), 1u);
    EXPECT_EQ(h.made.front()->contents().size(), 8u);
}

}  // namespace
}  // namespace qiv
