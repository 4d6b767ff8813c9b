#include "BrowserFeature/Downloads/BrowserDownloadConfirmation.h"
#include "BrowserFeature/Downloads/BrowserDownloadDayGroup.h"
#include "BrowserFeature/Downloads/BrowserDownloadFilter.h"
#include "BrowserFeature/Rules/BrowserCalendarText.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

const std::string kOpen = "\u2068";
const std::string kClose = "\u2069";

BrowserDownloadConfirmation confirmation(std::string fileName, std::string host, std::int64_t bytes,
                                         std::optional<std::string> downloadHost = std::nullopt) {
    BrowserDownloadConfirmation c;
    c.id = "d";
    c.fileName = std::move(fileName);
    c.host = std::move(host);
    c.expectedBytes = bytes;
    c.downloadHost = std::move(downloadHost);
    return c;
}

TEST(BrowserDownloadConfirmationTests, DerivedTexts) {
    struct Case {
        const char* name;
        BrowserDownloadConfirmation confirmation;
        std::string fileName, detail, badge;
        std::optional<std::string> source;
    };
    const std::vector<Case> cases = {
        {"empty name stays empty", confirmation("", "", -1), "", "大小未知", "文件", std::nullopt},
        {"zero bytes is a size", confirmation("a.pdf", "", 0), kOpen + "a.pdf" + kClose, "0 字节", "PDF", std::nullopt},
        {"host isolated, size not", confirmation("v.mpeg4", "例子.cn", 1536),
         kOpen + "v.mpeg4" + kClose, "1.5 KB · " + kOpen + "例子.cn" + kClose, "MPEG", std::nullopt},
        {"empty download host", confirmation("a", "h", -1, ""), kOpen + "a" + kClose,
         "大小未知 · " + kOpen + "h" + kClose, "文件", "来自 "},
        {"download host", confirmation("a.zip", "", -1, "cdn.example"), kOpen + "a.zip" + kClose, "大小未知", "ZIP",
         "来自 " + kOpen + "cdn.example" + kClose},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.confirmation.displayFileName(), c.fileName);
        EXPECT_EQ(c.confirmation.displayDetail(), c.detail);
        EXPECT_EQ(c.confirmation.badge(), c.badge);
        EXPECT_EQ(c.confirmation.sourceLine(), c.source);
    }
    EXPECT_EQ(confirmation("a.zip", "", 1).kind(), BrowserDownloadKind::Archive);
}

TEST(BrowserDownloadFilterTests, WordsTitlesAndKinds) {
    ASSERT_EQ(allBrowserDownloadFilters.size(), 6u);
    EXPECT_EQ(allBrowserDownloadFilters.front(), BrowserDownloadFilter::All);
    EXPECT_EQ(allBrowserDownloadFilters.back(), BrowserDownloadFilter::Other);
    for (auto filter : allBrowserDownloadFilters) EXPECT_EQ(fromWire<BrowserDownloadFilter>(toWire(filter)), filter);
    EXPECT_EQ(fromWire<BrowserDownloadFilter>("Video"), std::nullopt);
    EXPECT_EQ(fromWire<BrowserDownloadFilter>(""), std::nullopt);
    EXPECT_EQ(title(BrowserDownloadFilter::PackageOrArchive), "安装包 / 压缩包");

    // Which kinds each filter passes, as a set per filter in kind order.
    const std::vector<std::pair<BrowserDownloadFilter, std::string>> table = {
        {BrowserDownloadFilter::All, "VDIPAO"},     {BrowserDownloadFilter::Video, "V....."},
        {BrowserDownloadFilter::Document, ".D...."}, {BrowserDownloadFilter::Image, "..I..."},
        {BrowserDownloadFilter::PackageOrArchive, "...PA."}, {BrowserDownloadFilter::Other, ".....O"},
    };
    for (const auto& [filter, expected] : table) {
        std::string got;
        for (std::size_t i = 0; i < allBrowserDownloadKinds.size(); ++i) {
            got += matches(filter, allBrowserDownloadKinds[i]) ? "VDIPAO"[i] : '.';
        }
        EXPECT_EQ(got, expected) << toWire(filter);
    }
}

TEST(BrowserDownloadDayGroupTests, OrderOfItemsCounts) {
    const Date at = dateFromUnixMilliseconds(1'704'067'200'000);
    BrowserDownloadItem a("a", "a", QUrl(), std::nullopt, "", std::nullopt, 1, 1,
                          BrowserDownloadItem::State::completed(), false, at, at, false);
    BrowserDownloadItem b = a;
    b.fileName = "b";
    EXPECT_EQ((BrowserDownloadDayGroup{"今天", {a, b}}), (BrowserDownloadDayGroup{"今天", {a, b}}));
    EXPECT_NE((BrowserDownloadDayGroup{"今天", {a, b}}), (BrowserDownloadDayGroup{"今天", {b, a}}));
}

TEST(BrowserCalendarText, DayTitlesAndTimesOfDownloads) {
    const QTimeZone zone("Asia/Shanghai");
    ASSERT_TRUE(zone.isValid());
    // 2025-03-07 00:30 in Shanghai.
    const Date now = dateFromUnixMilliseconds(1'741'278'600'000);
    const auto hoursAgo = [&](int h) { return now - std::chrono::hours(h); };
    EXPECT_EQ(BrowserCalendarText::dayTitle(now - std::chrono::minutes(30), now, zone), "今天");
    EXPECT_EQ(BrowserCalendarText::dayTitle(hoursAgo(1), now, zone), "昨天");
    EXPECT_EQ(BrowserCalendarText::dayTitle(hoursAgo(25), now, zone), "3月5日");
    EXPECT_EQ(BrowserCalendarText::dayTitle(hoursAgo(24 * 66 - 1), now, zone), "2024年12月31日");
    EXPECT_EQ(BrowserCalendarText::timeText(now - std::chrono::minutes(25), zone), "00:05");
    EXPECT_EQ(BrowserCalendarText::timeText(now + std::chrono::minutes(35) + std::chrono::hours(20), zone), "21:05");
    EXPECT_EQ(BrowserCalendarText::timeText(now - std::chrono::minutes(30), zone), "00:00");
}

}  // namespace
}  // namespace qiv
