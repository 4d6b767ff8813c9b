#include "CoreKit/AtomicFile.h"
#include "QivTunnel/Host/HostJournal.h"
#include "QivTunnel/Host/HostRouting.h"
#include "QivTunnel/Host/ResolvedLinkDNS.h"
#include "QivTunnel/Host/ResolverFileTakeover.h"
#include "QivTunnel/Host/TunDevice.h"
#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/Netns/NetnsTest.h"
#include "TestSupport/TemporaryFolder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ResolverFileTakeover, BacksUpWritesAndRestores) {
    TemporaryFolder folder;
    const auto file = folder.path() / "resolv.conf";
    const auto backup = folder.path() / "state" / "resolv.conf.backup";
    AtomicFile::write(file, "nameserver 192.0.2.1\n",
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    const auto record = ResolverFileTakeover::plan(file, backup, {"10.9.0.1", "10.9.0.2"});
    EXPECT_EQ(readText(file), "nameserver 192.0.2.1\n");  // planning changes nothing
    ResolverFileTakeover::apply(record);
    EXPECT_EQ(readText(file), record.written);
    EXPECT_NE(record.written.find("nameserver 10.9.0.1\nnameserver 10.9.0.2\n"), std::string::npos);
    EXPECT_EQ(readText(backup), "nameserver 192.0.2.1\n");
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    EXPECT_EQ(ResolverFileTakeover::restore(record), ResolverFileTakeover::RestoreResult::Restored);
    EXPECT_EQ(readText(file), "nameserver 192.0.2.1\n");
    EXPECT_FALSE(fs::exists(backup));
}

TEST(ResolverFileTakeover, AChangeMadeMeanwhileIsKept) {
    TemporaryFolder folder;
    const auto file = folder.path() / "resolv.conf";
    AtomicFile::write(file, "nameserver 192.0.2.1\n");
    const auto record = ResolverFileTakeover::plan(file, folder.path() / "backup", {"10.9.0.1"});
    ResolverFileTakeover::apply(record);
    AtomicFile::write(file, "nameserver 192.0.2.77\n");  // the network manager's newer file
    EXPECT_EQ(ResolverFileTakeover::restore(record), ResolverFileTakeover::RestoreResult::ChangedMeanwhile);
    EXPECT_EQ(readText(file), "nameserver 192.0.2.77\n");
    EXPECT_FALSE(fs::exists(folder.path() / "backup"));
}

TEST(ResolverFileTakeover, WritesTheFileALinkNamesAndKeepsTheLink) {
    TemporaryFolder folder;
    const auto real = folder.path() / "run" / "resolv.conf";
    AtomicFile::write(real, "nameserver 192.0.2.1\n");
    const auto link = folder.path() / "resolv.conf";
    fs::create_symlink(real, link);
    const auto record = ResolverFileTakeover::plan(link, folder.path() / "backup", {"10.9.0.1"});
    EXPECT_EQ(record.target, fs::canonical(real));
    ResolverFileTakeover::apply(record);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readText(link), record.written);
    EXPECT_EQ(ResolverFileTakeover::restore(record), ResolverFileTakeover::RestoreResult::Restored);
    EXPECT_EQ(readText(link), "nameserver 192.0.2.1\n");
}

TEST(ResolverFileTakeover, AMissingFileIsRefusedBeforeAnythingChanges) {
    TemporaryFolder folder;
    EXPECT_THROW(ResolverFileTakeover::plan(folder.path() / "none", folder.path() / "backup", {"10.9.0.1"}),
                 std::runtime_error);
}

// Only address literals become nameserver lines; anything else would write
// lines of its own into a file every user reads.
TEST(ResolverFileTakeover, OnlyAddressesBecomeNameservers) {
    TemporaryFolder folder;
    const auto file = folder.path() / "resolv.conf";
    AtomicFile::write(file, "nameserver 192.0.2.1\n");
    for (const std::string server : {"10.9.0.1", "2001:db8::53", "::1"}) {
        EXPECT_TRUE(ResolverFileTakeover::isServerAddress(server)) << server;
        EXPECT_NO_THROW(ResolverFileTakeover::plan(file, folder.path() / "backup", {server})) << server;
    }
    for (const std::string& server : std::vector<std::string>{
             "10.9.0.1\nsearch attacker.example", "10.9.0.1\noptions ndots:15", "dns.example", "10.9.0.1 ", " 10.9.0.1",
             "10.9.0.1#53", "fe80::1%eth0", "", std::string("10.9.0.1\0x", 10)}) {
        EXPECT_FALSE(ResolverFileTakeover::isServerAddress(server)) << server;
        EXPECT_THROW(ResolverFileTakeover::plan(file, folder.path() / "backup", {"10.9.0.2", server}),
                     std::runtime_error)
            << server;
    }
    EXPECT_EQ(readText(file), "nameserver 192.0.2.1\n");
    EXPECT_FALSE(fs::exists(folder.path() / "backup"));
}

// The test's own resolver file is a bind mount: rename over it fails with
// EBUSY, and the takeover writes in place.
TEST(ResolverFileTakeoverEndToEnd, AMountedResolverFileIsRewrittenInPlace) {
    QIV_RUN_IN_NETNS();
    const std::string before = readText("/etc/resolv.conf");
    const auto record =
        ResolverFileTakeover::plan("/etc/resolv.conf", NetnsTest::context().workDir / "backup", {"10.9.0.1"});
    ResolverFileTakeover::apply(record);
    EXPECT_EQ(readText("/etc/resolv.conf"), record.written);
    EXPECT_EQ(ResolverFileTakeover::restore(record), ResolverFileTakeover::RestoreResult::Restored);
    EXPECT_EQ(readText("/etc/resolv.conf"), before);
}

TEST(DNSOwnership, ResolvedOnlyWhereItRunsInThisNamespace) {
    using Way = DNSOwnership::Way;
    struct Case {
        DNSOwnership::Facts facts;
        Way way;
    };
    const std::vector<Case> cases = {
        {{false, false, false}, Way::ResolverFile},
        {{true, false, false}, Way::ResolverFile},  // its stub without the daemon
        {{false, true, true}, Way::Resolved},
        {{true, true, true}, Way::Resolved},
        {{true, true, false}, Way::ResolverFile},  // another namespace's daemon
    };
    for (const auto& c : cases) {
        const auto decision = DNSOwnership::decide(c.facts);
        EXPECT_EQ(decision.way, c.way);
        EXPECT_FALSE(decision.why.empty());
    }
}

TEST(HostJournal, RoundTripsAndRefusesGarbage) {
    HostJournal journal{"qiv0", 7210, 65534, ResolverFileTakeover::Record{"/etc/resolv.conf", "/var/b", "x\n"}, 12};
    EXPECT_EQ(HostJournal::decode(journal.encoded()), journal);
    HostJournal plain{"qiv1", 7210, 998, std::nullopt, std::nullopt};
    EXPECT_EQ(HostJournal::decode(plain.encoded()), plain);
    for (const std::string bad : {"", "[]", "{}", R"({"linkName":1,"table":2,"coreUid":3})", "{\"linkName\":"}) {
        EXPECT_FALSE(HostJournal::decode(bad)) << bad;
    }
}

// Every number the journal holds is range-checked: one that does not fit
// is no journal, never a number cut down to fit (4294967550 read as 254 is
// the kernel's main table).
TEST(HostJournal, NumbersOutOfTheirRangeAreUnreadable) {
    const auto with = [](const std::string& table, const std::string& uid, const std::string& link) {
        return R"({"linkName":"qiv0","table":)" + table + R"(,"coreUid":)" + uid + R"(,"resolvedLink":)" + link + "}";
    };
    EXPECT_EQ(HostJournal::decode(with("7210", "998", "12")),
              (HostJournal{"qiv0", 7210, 998, std::nullopt, 12}));
    EXPECT_EQ(HostJournal::decode(with("4294967295", "4294967294", "2147483647"))->table, 4294967295u);
    const struct {
        const char* table;
        const char* uid;
        const char* link;
    } bad[] = {
        {"4294967550", "998", "12"},  {"4294967296", "998", "12"}, {"-1", "998", "12"},
        {"1e19", "998", "12"},        {"7210.0", "998", "12"},     {"18446744073709551615", "998", "12"},
        {"7210", "4294967295", "12"}, {"7210", "1e19", "12"},      {"7210", "-2", "12"},
        {"7210", "998", "2147483648"}, {"7210", "998", "0"},       {"7210", "998", "-5"},
        {"7210", "998", "1e19"},      {"7210", "998", "\"12\""},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(HostJournal::decode(with(c.table, c.uid, c.link))) << with(c.table, c.uid, c.link);
    }
}

// A journal is only ever applied to the tunnel's own table: one naming the
// main table (or any other) is dropped and the host left as it is.
TEST(HostRecoveryEndToEnd, AJournalOfAnotherTableIsNeverApplied) {
    QIV_RUN_IN_NETNS();
    const auto work = NetnsTest::context().workDir;
    const auto mainRoutes = ipJSON("-4 route show table main");
    ASSERT_FALSE(mainRoutes.empty());
    HostJournalStore store(work);
    for (const std::uint32_t table : {254u, 255u, 7211u}) {
        SCOPED_TRACE(table);
        store.save(HostJournal{"", table, 65534, std::nullopt, std::nullopt});
        EXPECT_TRUE(HostRecovery::recover(store, HostRouting::defaultTable).empty());
        EXPECT_FALSE(fs::exists(store.file()));
        EXPECT_EQ(ipJSON("-4 route show table main"), mainRoutes);
    }
    // Written as a number that wraps to the main table.
    AtomicFile::write(store.file(), R"({"linkName":"","table":4294967550,"coreUid":65534})");
    EXPECT_TRUE(HostRecovery::recover(store, HostRouting::defaultTable).empty());
    EXPECT_EQ(ipJSON("-4 route show table main"), mainRoutes);
}

// A run killed while up leaves rules, routes and the resolver file behind;
// the next start restores the host from the journal.
TEST(HostRecoveryEndToEnd, RestoresWhatAKilledRunLeft) {
    QIV_RUN_IN_NETNS();
    const auto work = NetnsTest::context().workDir;
    const std::string resolverBefore = readText("/etc/resolv.conf");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            TunDevice tun = TunDevice::open();
            HostJournalStore store(work);
            HostJournal journal{tun.name(), HostRouting::defaultTable, 65534, std::nullopt, std::nullopt};
            store.save(journal);
            TunnelNetworkSettings settings;
            settings.ipv4Address = "172.19.0.1";
            settings.ipv4SubnetMask = "255.255.255.252";
            tun.configure(settings);
            HostRouting::install({journal.table, journal.coreUid, tun.index(), false});
            journal.resolverFile = ResolverFileTakeover::plan("/etc/resolv.conf", work / "resolv.backup", {"10.9.0.1"});
            store.save(journal);
            ResolverFileTakeover::apply(*journal.resolverFile);
            (void)!::write(ready[1], "1", 1);
            ::pause();
        } catch (...) {}
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    // What the killed run left.
    EXPECT_NE(readText("/etc/resolv.conf"), resolverBefore);
    EXPECT_FALSE(ipJSON("-6 route show table " + std::to_string(HostRouting::defaultTable)).empty());
    const std::size_t ownRules = 5;
    const std::size_t systemRules4 = 3, systemRules6 = 2;  // local, main, default; IPv6 has no default
    EXPECT_EQ(ipJSON("-4 rule show").size(), systemRules4 + ownRules);
    EXPECT_EQ(ipJSON("-6 rule show").size(), systemRules6 + ownRules);

    HostJournalStore store(work);
    EXPECT_TRUE(HostRecovery::recover(store, HostRouting::defaultTable).empty());
    EXPECT_EQ(readText("/etc/resolv.conf"), resolverBefore);
    EXPECT_FALSE(fs::exists(work / "resolv.backup"));
    EXPECT_FALSE(fs::exists(store.file()));
    EXPECT_EQ(ipJSON("-4 rule show").size(), systemRules4);
    EXPECT_EQ(ipJSON("-6 rule show").size(), systemRules6);
    for (const char* family : {"-4", "-6"}) {
        EXPECT_TRUE(
            ipJSON(std::string(family) + " route show table " + std::to_string(HostRouting::defaultTable)).empty());
    }
    // Nothing recorded: nothing to do.
    EXPECT_TRUE(HostRecovery::recover(store, HostRouting::defaultTable).empty());
}

}  // namespace
}  // namespace qiv::test
