#include "VPNKit/Control/TunnelDisconnectMarker.h"
#include "VPNKit/Control/TunnelDisconnectMarkerStore.h"

#include "CoreKit/JSONCoding.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryFolder.h"
#include "VPNKit/Config/SharedTunnelConfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>

namespace qiv {
namespace {

namespace fs = std::filesystem;
using Marker = TunnelDisconnectMarker;
using Kind = Marker::Kind;
using Verdict = TunnelHealthVerdict;
using std::chrono::seconds;

const Date now = *JSONCoding::parseDate("2026-03-01T12:00:00.000Z");

SharedTunnelConfig config(std::string configId = "cfg-1", std::string fingerprint = "fp-1") {
    SharedTunnelConfig result;
    result.configId = std::move(configId);
    result.credentialFingerprint = std::move(fingerprint);
    return result;
}

TEST(TunnelDisconnectMarker, StartRejection) {
    struct Case {
        Kind kind;
        seconds age;
        std::optional<Verdict> verdict;
    };
    const Case cases[] = {
        {Kind::Unreachable, seconds(599), Verdict::Unreachable},
        {Kind::Unreachable, seconds(600), std::nullopt},
        {Kind::Unreachable, seconds(0), Verdict::Unreachable},
        {Kind::Invalid, seconds(86400 * 365), Verdict::Invalid},
        {Kind::Retired, seconds(86400 * 365), Verdict::Retired},
        {Kind::Invalid, seconds(-60), Verdict::Invalid},
        {Kind::Invalid, seconds(-61), std::nullopt},
        {Kind::Unreachable, seconds(-60), Verdict::Unreachable},
    };
    for (const Case& c : cases) {
        const Marker marker = Marker::make(c.kind, config(), now - c.age);
        EXPECT_EQ(marker.startRejection(config(), now), c.verdict)
            << toWire(c.kind) << " aged " << c.age.count() << " s";
        EXPECT_EQ(marker.blocksStart(config(), now), c.verdict.has_value());
    }
    const Marker invalid = Marker::make(Kind::Invalid, config(), now);
    EXPECT_FALSE(invalid.blocksStart(config("cfg-1", "fp-2"), now)) << "a new credential";
    EXPECT_FALSE(invalid.blocksStart(config("cfg-2", "fp-1"), now)) << "a new configuration";
}

TEST(TunnelDisconnectMarker, WireForm) {
    const Marker marker{Kind::Unreachable, "cfg/1", "fp", now};
    EXPECT_EQ(
        marker.encoded(),
        R"({"configId":"cfg/1","credentialFingerprint":"fp","kind":"unreachable","writtenAt":"2026-03-01T12:00:00.000Z"})");
    EXPECT_EQ(Marker::decode(marker.encoded()), marker);
    const char* unreadable[] = {
        "",
        "{",
        "[]",
        R"({"configId":"c","credentialFingerprint":"f","kind":"gone","writtenAt":"2026-03-01T12:00:00.000Z"})",
        R"({"configId":"c","credentialFingerprint":"f","kind":"invalid"})",
        R"({"configId":"c","kind":"invalid","writtenAt":"2026-03-01T12:00:00.000Z"})",
        R"({"configId":"c","credentialFingerprint":"f","kind":"invalid","writtenAt":"yesterday"})",
        R"({"configId":1,"credentialFingerprint":"f","kind":"invalid","writtenAt":"2026-03-01T12:00:00.000Z"})",
    };
    for (const char* text : unreadable) EXPECT_EQ(Marker::decode(text), std::nullopt) << text;
    for (const Verdict verdict : {Verdict::Invalid, Verdict::Retired, Verdict::Unreachable})
        EXPECT_EQ(static_cast<int>(markerKind(verdict)), static_cast<int>(verdict));
}

class TunnelDisconnectMarkerStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.valid()); }
    test::TemporaryFolder temp;
    TunnelDisconnectMarkerStore store{temp.path()};
};

TEST_F(TunnelDisconnectMarkerStoreTest, SavesIntoItsOwnFolder) {
    EXPECT_EQ(TunnelDisconnectMarkerStore::fileURL(temp.path()), temp.path() / "tunnel" / "disconnect-marker.json");
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_EQ(store.startRejection(config(), now), std::nullopt);

    const mode_t previous = ::umask(0);
    const Marker marker = Marker::make(Kind::Retired, config(), now);
    store.save(marker);
    ::umask(previous);
    EXPECT_EQ(store.load(), marker);
    EXPECT_EQ(store.startRejection(config(), now), Verdict::Retired);
    struct stat attributes {};
    ASSERT_EQ(::stat(store.fileURL().c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 07777, 0600u) << "whatever the creation mask";
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path() / "tunnel")) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file stays";

    const Marker newer = Marker::make(Kind::Unreachable, config(), now);
    store.save(newer);
    EXPECT_EQ(store.load(), newer);
    store.remove();
    EXPECT_EQ(store.load(), std::nullopt);
    store.remove();  // a missing file is nothing to report
}

TEST_F(TunnelDisconnectMarkerStoreTest, UnreadableFilesAreNoMarkerAndStay) {
    fs::create_directories(store.fileURL().parent_path());
    const std::string corrupt[] = {"not json", R"({"kind":"retired"})", std::string(100000, ' ')};
    for (const std::string& text : corrupt) {
        std::ofstream(store.fileURL(), std::ios::binary | std::ios::trunc) << text;
        test::LogCapture log;
        EXPECT_EQ(store.load(), std::nullopt);
        EXPECT_EQ(store.startRejection(config(), now), std::nullopt);
        EXPECT_TRUE(log.contains("断开标记无法读取")) << "a corrupt marker is logged";
        EXPECT_TRUE(fs::exists(store.fileURL())) << "and left in place";
    }
}

TEST_F(TunnelDisconnectMarkerStoreTest, ALinkedMarkerIsNotFollowed) {
    const fs::path elsewhere = temp.path() / "elsewhere.json";
    std::ofstream(elsewhere) << Marker::make(Kind::Invalid, config(), now).encoded();
    fs::create_directories(store.fileURL().parent_path());
    fs::create_symlink(elsewhere, store.fileURL());
    test::LogCapture log;
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(TunnelDisconnectMarkerStoreTest, AFailedSaveLeavesNoTemporaryFile) {
    const Marker marker = Marker::make(Kind::Invalid, config(), now);
    store.save(marker);
    // A non-empty folder in the file's place cannot be replaced.
    TunnelDisconnectMarkerStore blocked(temp.path() / "blocked");
    fs::create_directories(blocked.fileURL() / "inside");
    EXPECT_THROW(blocked.save(marker), std::system_error);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(blocked.fileURL().parent_path())) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file stays";
    EXPECT_EQ(store.load(), marker);
}

}  // namespace
}  // namespace qiv
