#include "CoreKit/KeychainGroupResolver.h"

#include "TestSupport/ScriptedSecureStore.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

using test::ScriptedSecureStore;
using Op = ScriptedSecureStore::Op;

TEST(KeychainGroupResolver, ProbeWritesOkThenRemovesIt) {
    ScriptedSecureStore store;
    KeychainGroupResolver::probe(store);
    EXPECT_EQ(store.calls(), (std::vector<ScriptedSecureStore::Call>{{Op::Set, "keychain.group.probe"},
                                                                     {Op::Remove, "keychain.group.probe"}}));
    EXPECT_TRUE(store.contents().empty());
}

TEST(KeychainGroupResolver, ProbeWritesTheTwoBytesOk) {
    // A store whose removal fails keeps what the probe wrote.
    ScriptedSecureStore store;
    store.failOn(Op::Remove, std::nullopt, test::keychainStatus(-31002));
    EXPECT_THROW(KeychainGroupResolver::probe(store), SecureStoreError);
    EXPECT_EQ(store.contents().at("keychain.group.probe"), (Bytes{'o', 'k'}));
}

TEST(KeychainGroupResolver, ProbeFailsWithTheFirstFailure) {
    {
        ScriptedSecureStore store;
        store.failOn(Op::Set, std::nullopt, test::keychainStatus(-1));
        store.failOn(Op::Remove, std::nullopt, test::keychainStatus(-2));
        try {
            KeychainGroupResolver::probe(store);
            FAIL() << "the probe should fail";
        } catch (const SecureStoreError& error) {
            EXPECT_EQ(error, SecureStoreError::unexpectedStatus(-1));
        }
        EXPECT_EQ(store.count(Op::Remove), 0u);
    }
    {
        ScriptedSecureStore store;
        store.failOn(Op::Remove, std::nullopt, test::keychainStatus(-2));
        try {
            KeychainGroupResolver::probe(store);
            FAIL() << "a probe whose removal fails counts as failed";
        } catch (const SecureStoreError& error) {
            EXPECT_EQ(error, SecureStoreError::unexpectedStatus(-2));
        }
    }
}

TEST(KeychainGroupResolver, DecisionRule) {
    struct Case {
        std::optional<std::string> group;
        bool allowFallback;
        bool probeSucceeds;
        KeychainGroupDecision expected;
        int expectedProbes;
    };
    const Case cases[] = {
        {std::nullopt, true, false, KeychainGroupDecision::DefaultGroup, 0},
        {std::nullopt, false, false, KeychainGroupDecision::DefaultGroup, 0},
        {std::string(), false, false, KeychainGroupDecision::DefaultGroup, 0},
        {"group.shared", true, true, KeychainGroupDecision::SharedGroup, 1},
        {"group.shared", false, true, KeychainGroupDecision::SharedGroup, 1},
        {"group.shared", true, false, KeychainGroupDecision::FallbackToDefault, 1},
        {"group.shared", false, false, KeychainGroupDecision::Unavailable, 1},
    };
    for (const auto& c : cases) {
        int probes = 0;
        const auto decision = KeychainGroupResolver::decide(c.group, c.allowFallback, [&] {
            ++probes;
            // Any failure counts, not only a store error.
            if (!c.probeSucceeds) throw std::runtime_error("probe failed");
        });
        EXPECT_EQ(decision, c.expected) << c.group.value_or("<none>") << " fallback=" << c.allowFallback;
        EXPECT_EQ(probes, c.expectedProbes);
    }
}

}  // namespace
}  // namespace qiv
