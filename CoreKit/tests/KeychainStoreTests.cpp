#include "CoreKit/KeychainStore.h"

#include "CoreKit/Hex.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace qiv {
namespace {

// The labels of the items stored under one key, straight from the service.
std::vector<std::string> itemLabels(const std::string& service, const std::string& group, const std::string& key) {
    SecretSchema schema{};
    schema.name = KeychainStore::schemaName;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"access_group", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    GList* items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error, "service", service.c_str(),
                                               "account", key.c_str(), "access_group", group.c_str(), nullptr);
    std::vector<std::string> labels;
    if (error) {
        ADD_FAILURE() << "search failed: " << error->message;
        g_error_free(error);
        return labels;
    }
    for (GList* item = items; item; item = item->next) {
        gchar* label = secret_retrievable_get_label(SECRET_RETRIEVABLE(item->data));
        labels.emplace_back(label ? label : "");
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    return labels;
}

// These tests talk to the real Secret Service. scripts/test provides one: a
// throw-away, unlocked keyring on a private D-Bus session. Without it they
// fail on purpose, so that a missing service is never mistaken for a pass.
class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Parallel test processes share the keyring, so every test has a
        // service of its own.
        service_ = "com.veltrasso.client.tests." + Hex::random(8);
        KeychainStore probe(service_);
        try {
            probe.get("availability");
        } catch (const SecureStoreError& error) {
            FAIL() << "The Secret Service is not reachable (" << error.what()
                   << "). Run the tests through scripts/test, which starts a private, unlocked keyring.";
        }
    }

    void TearDown() override {
        for (const auto& [group, key] : written_) {
            try {
                KeychainStore(service_, group).remove(key);
            } catch (const SecureStoreError&) {
                // Left for the throw-away keyring to take with it.
            }
        }
    }

    KeychainStore store(std::optional<std::string> group = std::nullopt) { return KeychainStore(service_, group); }
    // Remembers what to clean up afterwards.
    void set(KeychainStore& store, const Bytes& data, const std::string& key) {
        written_.insert({store.accessGroup(), key});
        store.set(data, key);
    }

    std::string service_;
    std::set<std::pair<std::optional<std::string>, std::string>> written_;
};

TEST_F(KeychainStoreTest, MissingItemIsNoFailure) {
    auto s = store();
    EXPECT_EQ(s.get("never.written"), std::nullopt);
    EXPECT_NO_THROW(s.remove("never.written"));
}

TEST_F(KeychainStoreTest, SetTwiceUpdatesTheOneItem) {
    auto s = store();
    set(s, Bytes{'f', 'i', 'r', 's', 't'}, "k");
    set(s, Bytes{'2'}, "k");
    EXPECT_EQ(s.get("k"), Bytes{'2'});
    EXPECT_EQ(itemLabels(service_, "", "k"), std::vector<std::string>{"Qiv浏览器: k"});
    s.remove("k");
    EXPECT_EQ(s.get("k"), std::nullopt);
    EXPECT_TRUE(itemLabels(service_, "", "k").empty());
}

TEST_F(KeychainStoreTest, RemoveDeletesTheValue) {
    auto s = store();
    set(s, Bytes{1, 2, 3}, "a");
    set(s, Bytes{4}, "b");
    s.remove("a");
    EXPECT_EQ(s.get("a"), std::nullopt);
    EXPECT_EQ(s.get("b"), Bytes{4});
    EXPECT_NO_THROW(s.remove("a"));
}

TEST_F(KeychainStoreTest, BinaryValuesSurviveExactly) {
    auto s = store();
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    set(s, all, "binary");
    EXPECT_EQ(s.get("binary"), all);

    // Zero bytes at the start and end and invalid UTF-8 are not text.
    const Bytes awkward{0x00, 0xFF, 0xFE, 0x00, 0xC3, 0x28, 0x00};
    set(s, awkward, "awkward");
    EXPECT_EQ(s.get("awkward"), awkward);

    set(s, Bytes{}, "empty");
    const auto empty = s.get("empty");
    ASSERT_TRUE(empty.has_value()) << "an empty value is still a value";
    EXPECT_TRUE(empty->empty());
}

TEST_F(KeychainStoreTest, KeysAreExactNotPrefixes) {
    auto s = store();
    set(s, Bytes{1}, "device.identity.v2");
    EXPECT_EQ(s.get("device.identity"), std::nullopt);
    EXPECT_EQ(s.get("device.identity.v2 "), std::nullopt);
    EXPECT_EQ(s.get("设备"), std::nullopt);
    set(s, Bytes{2}, "设备");
    EXPECT_EQ(s.get("设备"), Bytes{2});
    EXPECT_EQ(s.get("device.identity.v2"), Bytes{1});
}

TEST_F(KeychainStoreTest, ServicesAndGroupsAreSeparate) {
    KeychainStore plain = store();
    KeychainStore emptyGroup = store(std::string());
    KeychainStore groupA = store("group.a");
    KeychainStore groupB = store("group.b");
    KeychainStore otherService(service_ + ".other");
    written_.insert({std::nullopt, "k"});
    written_.insert({"group.a", "k"});
    written_.insert({"group.b", "k"});

    EXPECT_EQ(emptyGroup.accessGroup(), std::nullopt);
    plain.set(Bytes{0}, "k");
    groupA.set(Bytes{'a'}, "k");
    EXPECT_EQ(groupB.get("k"), std::nullopt);
    groupB.set(Bytes{'b'}, "k");
    EXPECT_EQ(otherService.get("k"), std::nullopt);

    EXPECT_EQ(plain.get("k"), Bytes{0});
    EXPECT_EQ(emptyGroup.get("k"), Bytes{0});  // an empty group is no group
    EXPECT_EQ(groupA.get("k"), Bytes{'a'});
    EXPECT_EQ(groupB.get("k"), Bytes{'b'});

    // A store without a group neither reads nor removes the items of a group.
    plain.remove("k");
    EXPECT_EQ(plain.get("k"), std::nullopt);
    EXPECT_EQ(groupA.get("k"), Bytes{'a'});
    groupA.remove("k");
    EXPECT_EQ(groupB.get("k"), Bytes{'b'});
}

TEST_F(KeychainStoreTest, ValuesOutliveTheStoreObject) {
    {
        auto s = store();
        set(s, Bytes{9, 9}, "kept");
    }
    EXPECT_EQ(store().get("kept"), (Bytes{9, 9}));
}

TEST_F(KeychainStoreTest, ConcurrentCallsFromSeveralThreads) {
    // Callers reach the store from worker threads; libsecret's synchronous
    // calls must not trip over each other.
    auto s = store();
    for (int t = 0; t < 4; ++t) written_.insert({std::nullopt, "thread." + std::to_string(t)});
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&s, &mismatches, t] {
            const std::string key = "thread." + std::to_string(t);
            for (std::uint8_t round = 0; round < 5; ++round) {
                const Bytes value{static_cast<std::uint8_t>(t), round};
                s.set(value, key);
                if (s.get(key) != value) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(s.get("thread." + std::to_string(t)), (Bytes{static_cast<std::uint8_t>(t), 4}));
    }
}

// Counts the GLib criticals and warnings logged while it lives (libsecret and
// GIO report their own faults that way, without failing the call).
class GLibWarningCounter {
public:
    GLibWarningCounter() { previous_ = g_log_set_default_handler(&GLibWarningCounter::handle, this); }
    ~GLibWarningCounter() { g_log_set_default_handler(previous_, nullptr); }
    GLibWarningCounter(const GLibWarningCounter&) = delete;
    GLibWarningCounter& operator=(const GLibWarningCounter&) = delete;

    int count() const { return count_.load(); }
    std::string first() const {
        std::lock_guard guard(lock_);
        return first_;
    }

private:
    static void handle(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
        auto* counter = static_cast<GLibWarningCounter*>(self);
        if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR)) == 0) return;
        if (counter->count_++ == 0) {
            std::lock_guard guard(counter->lock_);
            counter->first_ = std::string(domain ? domain : "") + ": " + (message ? message : "");
        }
    }

    GLogFunc previous_ = nullptr;
    std::atomic<int> count_{0};
    mutable std::mutex lock_;
    std::string first_;
};

// Sets, reads and removes one key `rounds` times; answers the failures. A
// read may find nothing (another writer removed it) but never a value that
// nobody stored.
int hammer(KeychainStore& store, const std::string& key, std::uint8_t writer, int rounds) {
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        try {
            store.set(Bytes{writer, static_cast<std::uint8_t>(round)}, key);
            const auto value = store.get(key);
            if (value && value->size() != 2) ++failures;
            store.remove(key);
        } catch (const SecureStoreError& error) {
            if (failures++ == 0) ADD_FAILURE() << "writer " << int(writer) << ": " << error.what();
        }
    }
    return failures;
}

constexpr const char* raceServiceVariable = "QIV_KEYCHAIN_RACE_SERVICE";

TEST_F(KeychainStoreTest, TwoStoresOnOneKeyFromTwoThreads) {
    // Two stores, as two parts of the program would hold them, on one key:
    // one removing an item the other is about to remove or read is no failure.
    written_.insert({std::nullopt, "shared"});
    GLibWarningCounter warnings;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (std::uint8_t writer = 1; writer <= 2; ++writer) {
        threads.emplace_back([this, writer, &failures] {
            KeychainStore own(service_);
            failures += hammer(own, "shared", writer, 25);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(warnings.count(), 0) << warnings.first();
    EXPECT_EQ(store().get("shared"), std::nullopt);
}

// Starts a second run of this program.
class KeychainStoreEndToEnd : public KeychainStoreTest {};

TEST_F(KeychainStoreEndToEnd, AnotherProcessDeletingTheSameItemIsNoFailure) {
    // A second process is outside this process's lock, so items really do
    // vanish between libsecret's search and its next call.
    written_.insert({std::nullopt, "shared"});
    QProcess other;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(raceServiceVariable), QString::fromStdString(service_));
    other.setProcessEnvironment(environment);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=KeychainStoreOtherProcess.DISABLED_Hammer")});
    ASSERT_TRUE(other.waitForStarted());

    GLibWarningCounter warnings;
    auto own = store();
    const int failures = hammer(own, "shared", 1, 40);
    ASSERT_TRUE(other.waitForFinished(120'000));

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(warnings.count(), 0) << warnings.first();
    const QString output = QString::fromUtf8(other.readAllStandardOutput() + other.readAllStandardError());
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("CRITICAL"))) << output.toStdString();
}

// The other process of the test above; runs only when that test starts it.
TEST(KeychainStoreOtherProcess, DISABLED_Hammer) {
    const char* service = std::getenv(raceServiceVariable);
    ASSERT_NE(service, nullptr);
    GLibWarningCounter warnings;
    KeychainStore store(service);
    EXPECT_EQ(hammer(store, "shared", 2, 40), 0);
    EXPECT_EQ(warnings.count(), 0) << warnings.first();
}

TEST(KeychainStoreStatus, GLibErrorsBecomeNegativeStatuses) {
    struct Case {
        GQuark domain;
        int code;
        std::int32_t status;
    };
    const Case cases[] = {
        {SECRET_ERROR, SECRET_ERROR_IS_LOCKED, -30002},
        {SECRET_ERROR, SECRET_ERROR_PROTOCOL, -30001},
        {G_DBUS_ERROR, G_DBUS_ERROR_FAILED, -31000},
        {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, -31002},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, -32000 - G_IO_ERROR_TIMED_OUT},
        {g_quark_from_static_string("qiv-test-domain"), 7, -33007},
        {g_quark_from_static_string("qiv-test-domain"), -4, -33999},
        {g_quark_from_static_string("qiv-test-domain"), 123456, -33999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeychainStore::statusForError(c.domain, c.code), c.status) << g_quark_to_string(c.domain);
    }
}

TEST(KeychainStoreStatus, EmptyAccessGroupIsNone) {
    EXPECT_EQ(KeychainStore("s", std::string()).accessGroup(), std::nullopt);
    EXPECT_EQ(KeychainStore("s", "g").accessGroup(), "g");
    EXPECT_EQ(KeychainStore("s").service(), "s");
}

}  // namespace
}  // namespace qiv
