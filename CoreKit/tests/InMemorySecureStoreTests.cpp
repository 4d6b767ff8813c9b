#include "CoreKit/InMemorySecureStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace qiv {
namespace {

TEST(InMemorySecureStore, StartsFromInitialValues) {
    InMemorySecureStore store({{"a", Bytes{1}}, {"b", Bytes{}}});
    EXPECT_EQ(store.get("a"), Bytes{1});
    EXPECT_EQ(store.get("b"), Bytes{});  // an empty value is a value
    EXPECT_EQ(store.get("c"), std::nullopt);
    auto keys = store.keys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
}

TEST(InMemorySecureStore, SetReplacesAndRemoveForgets) {
    InMemorySecureStore store;
    store.set(Bytes{1, 2}, "k");
    store.set(Bytes{3}, "k");
    EXPECT_EQ(store.get("k"), Bytes{3});
    EXPECT_EQ(store.keys().size(), 1u);
    store.remove("k");
    EXPECT_EQ(store.get("k"), std::nullopt);
    EXPECT_NO_THROW(store.remove("k"));
    EXPECT_TRUE(store.keys().empty());
}

TEST(InMemorySecureStore, ConcurrentWritersKeepEveryKey) {
    InMemorySecureStore store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 100; ++i) store.set(Bytes{static_cast<std::uint8_t>(i)}, std::to_string(t * 100 + i));
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(store.keys().size(), 800u);
    EXPECT_EQ(store.get("742"), Bytes{42});
}

}  // namespace
}  // namespace qiv
