#include "BrowserFeature/Stores/BrowserFileDate.h"
#include "BrowserFeature/Stores/BrowserStorageLocation.h"

#include "BrowserFeature/tests/BrowserFileFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>

namespace qiv {
namespace {

using test::BrowserFileFixture;

TEST(BrowserStorageLocationTests, FolderIsDataHomeThenIdentifierThenBrowser) {
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/qiv-data-home");
    EXPECT_EQ(BrowserStorageLocation::directory(std::string("org.example.qiv")),
              std::filesystem::path("/tmp/qiv-data-home/org.example.qiv/Browser"));
    EXPECT_EQ(BrowserStorageLocation::directory(std::nullopt),
              std::filesystem::path("/tmp/qiv-data-home/QivBrowser/Browser"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/qiv-data-home/QivBrowser"));
    qputenv("XDG_DATA_HOME", previous);
}

class BrowserPreserveCorruptTests : public BrowserFileFixture {};

TEST_F(BrowserPreserveCorruptTests, MovesAsideUnderSecondsAndNeverReplacesAnEarlierOne) {
    const Date at = dateFromUnixMilliseconds(1'700'000'000'900);  // the fraction is cut off
    put("library.json", "first");
    const auto first = BrowserStorageLocation::preserveCorrupt(file("library.json"), at);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "library.corrupt-1700000000.json");

    // The same second again: a free name, the first kept file untouched.
    put("library.json", "second");
    const auto second = BrowserStorageLocation::preserveCorrupt(file("library.json"), at);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->filename(), "library.corrupt-1700000000-2.json");
    EXPECT_EQ(contents("library.corrupt-1700000000.json"), "first");
    EXPECT_EQ(contents("library.corrupt-1700000000-2.json"), "second");
    EXPECT_FALSE(std::filesystem::exists(file("library.json")));
}

TEST_F(BrowserPreserveCorruptTests, MissingFileIsNotMoved) {
    EXPECT_FALSE(BrowserStorageLocation::preserveCorrupt(file("tabs.json")));
}

TEST_F(BrowserPreserveCorruptTests, ReadTellsMissingFromUnreadable) {
    EXPECT_EQ(BrowserStorageLocation::read(file("a.json")).status, BrowserStorageLocation::Read::Status::Missing);
    makeUnreadable("a.json");
    EXPECT_EQ(BrowserStorageLocation::read(file("a.json")).status,
              BrowserStorageLocation::Read::Status::Unreadable);
    put("b.json", "{}");
    const auto read = BrowserStorageLocation::read(file("b.json"));
    EXPECT_EQ(read.status, BrowserStorageLocation::Read::Status::Read);
    EXPECT_EQ(read.bytes, "{}");
}

TEST_F(BrowserPreserveCorruptTests, LoadOutcomesAndAFileThatCannotBeKeptAside) {
    const auto decode = [](const std::string& bytes) -> std::optional<std::string> {
        if (bytes == "good") return bytes;
        return std::nullopt;
    };
    using Load = std::optional<std::string>;
    EXPECT_EQ(BrowserStorageLocation::load<std::string>(file("a.json"), decode, "empty"), Load("empty"));
    makeUnreadable("a.json");
    EXPECT_EQ(BrowserStorageLocation::load<std::string>(file("a.json"), decode, "empty"), Load());
    put("b.json", "good");
    EXPECT_EQ(BrowserStorageLocation::load<std::string>(file("b.json"), decode, "empty"), Load("good"));
    put("c.json", "bad");
    EXPECT_EQ(BrowserStorageLocation::load<std::string>(file("c.json"), decode, "empty"), Load("empty"));
    EXPECT_EQ(keptAside("c").size(), 1u);

    // No kept-aside name fits this one (longer than a file name may be), so it
    // stays, and loading gives none: nobody may write an empty value over it.
    const std::string longName = std::string(240, 'x') + ".json";
    put(longName, "bad");
    EXPECT_EQ(BrowserStorageLocation::load<std::string>(file(longName), decode, "empty"), Load());
    EXPECT_EQ(contents(longName), "bad");
}

TEST(BrowserFileDateTests, WritesWholeSecondsAndReadsOnlyThatForm) {
    EXPECT_EQ(BrowserFileDate::format(dateFromUnixMilliseconds(1'740'816'930'999)), "2025-03-01T08:15:30Z");
    EXPECT_EQ(BrowserFileDate::format(dateFromUnixMilliseconds(-1)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(BrowserFileDate::parse("2025-03-01T08:15:30Z"), dateFromUnixMilliseconds(1'740'816'930'000));
    for (const char* bad : {"2025-03-01T08:15:30.5Z", "2025-03-01T08:15:30+00:00", "2025-03-01 08:15:30Z",
                            "2025-02-30T08:15:30Z", "2025-03-01T24:00:00Z", "2025-03-01T08:15:30z", ""}) {
        EXPECT_FALSE(BrowserFileDate::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace qiv
