#include "APIClientTestSupport.h"
#include "DataKit/Records/PinRecords.h"
#include "DataKit/Stores/SessionPinnedScopeCache.h"
#include "TestSupport/RunTask.h"

namespace qiv {
namespace {

using test::runTask;

struct SessionPinnedScopeCacheHarness : test::APIClientHarness {
    SessionPinnedScopeCache cache{store};
};

TEST(SessionPinnedScopeCache, KeepsThePinOfTheStoredSessionsAccountOnly) {
    SessionPinnedScopeCacheHarness h;
    const PinnedScope country{PinScope::Country, std::nullopt, std::string("JP"), std::nullopt};
    runTask(h.cache.save("u1", country));
    EXPECT_EQ(runTask(h.cache.read("u1")), std::nullopt) << "no session: nothing stored";

    h.signIn("A1", "u1");
    EXPECT_EQ(runTask(h.cache.read("u1")), std::nullopt) << "not known yet";
    runTask(h.cache.save("u1", country));
    EXPECT_EQ(runTask(h.cache.read("u1")), CachedPinnedScope{country});
    SessionStore relaunched(h.secure);
    EXPECT_EQ(runTask(SessionPinnedScopeCache(relaunched).read("u1")), CachedPinnedScope{country})
        << "survives a relaunch";
    EXPECT_EQ(runTask(h.cache.read("u9")), std::nullopt) << "another account";
    runTask(h.cache.save("u9", std::nullopt));
    EXPECT_EQ(runTask(h.cache.read("u1")), CachedPinnedScope{country}) << "another account's save changes nothing";

    runTask(h.cache.save("u1", std::nullopt));
    EXPECT_EQ(runTask(h.cache.read("u1")), CachedPinnedScope{}) << "known to have no pin";
    runTask(h.cache.clear());
    EXPECT_EQ(runTask(h.cache.read("u1")), std::nullopt);
}

TEST(SessionPinnedScopeCache, StoredWordsMatchExactly) {
    const std::pair<const char*, PinScope> rows[] = {
        {"node", PinScope::Node},       {"country", PinScope::Country}, {"province", PinScope::Province},
        {"unknown", PinScope::Unknown}, {"Node", PinScope::Unknown},    {"city", PinScope::Unknown},
    };
    for (const auto& [word, scope] : rows) {
        SCOPED_TRACE(word);
        SessionPinnedScopeCacheHarness h;
        h.signIn("A1", "u1");
        PinnedScopeDTO record;
        record.scope = word;
        record.nodeId = "n-1";
        record.provinceCode = "GD";
        ASSERT_TRUE(h.store.updatePinnedScope("u1", record));
        EXPECT_EQ(runTask(h.cache.read("u1")),
                  (CachedPinnedScope{PinnedScope{scope, std::string("n-1"), std::nullopt, std::string("GD")}}));
    }
}

}  // namespace
}  // namespace qiv
