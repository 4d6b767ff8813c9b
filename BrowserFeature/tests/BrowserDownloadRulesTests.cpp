#include "BrowserFeature/Rules/BrowserDownloadRules.h"

#include "CoreKit/Unicode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace qiv {
namespace {

using R = BrowserDownloadRules;
using K = BrowserDownloadKind;

TEST(BrowserDownloadKind, WordsAndTitles) {
    const char* words[] = {"video", "document", "image", "package", "archive", "other"};
    const char* titles[] = {"视频", "文档", "图片", "安装包", "压缩包", "其他"};
    for (std::size_t i = 0; i < allBrowserDownloadKinds.size(); ++i) {
        EXPECT_EQ(toWire(allBrowserDownloadKinds[i]), words[i]);
        EXPECT_EQ(fromWire<BrowserDownloadKind>(words[i]), allBrowserDownloadKinds[i]);
        EXPECT_EQ(title(allBrowserDownloadKinds[i]), titles[i]);
    }
    EXPECT_EQ(fromWire<BrowserDownloadKind>("Video"), std::nullopt);
}

TEST(BrowserDownloadRules, ExtensionKindAndBadge) {
    const struct {
        const char* name;
        std::optional<std::string> extension;
        const char* badge;
    } extensions[] = {
        {".bashrc", std::nullopt, "文件"}, {"name.", std::nullopt, "文件"},    {"a.tar.gz", "gz", "GZ"},
        {"x.J PG", std::nullopt, "文件"},  {"Photo.JPG", "jpg", "JPG"},       {"README", std::nullopt, "文件"},
        {"a.mobileconfig", "mobileconfig", "MOBI"}, {"a.7z", "7z", "7Z"},     {"b.numbers", "numbers", "NUMB"},
        {"c.ÄÖÜ", "äöü", "ÄÖÜ"},
    };
    for (const auto& row : extensions) {
        EXPECT_EQ(R::pathExtension(row.name), row.extension) << row.name;
        EXPECT_EQ(R::badge(row.name), row.badge) << row.name;
    }

    const struct {
        const char* name;
        std::optional<std::string> type;
        K kind;
    } kinds[] = {
        {"setup.exe", "video/mp4", K::Package},         {"clip.bin", "VIDEO/MP4", K::Video},
        {"a.zip", "application/pdf", K::Document},      {"book.epub", "application/epub+zip", K::Archive},
        {"notes", "text/plain", K::Document},           {"data.bin", std::nullopt, K::Other},
        {"photo.png", "application/zip", K::Image},     {"movie.MKV", std::nullopt, K::Video},
        {"a.tgz", std::nullopt, K::Archive},            {"a.md", "", K::Document},
    };
    for (const auto& row : kinds) EXPECT_EQ(R::kind(row.name, row.type), row.kind) << row.name;
}

TEST(BrowserDownloadRules, DangerousTypesIncludeTheLinuxDesktopOnes) {
    EXPECT_EQ(R::dangerousExtensions().size(), 66u);
    const struct {
        const char* name;
        bool dangerous;
    } rows[] = {
        {"x.sh", true},          {"x.RUN", true},         {"x.deb", true},          {"evil.desktop", true},
        {"tool.AppImage", true}, {"app.flatpakref", true}, {"pkg.snap", true},      {"a.PS1", true},
        {"x.mobileconfig", true},
        {"libevil.so", true},    {"a.SO", true},          {"x.elf", true},          {"autostart.service", true},
        {"tool.pyz", true},      {"s.xsession", true},    {"k.kdesktop", true},     {"x.so.", true},
        // The software installer opens a bundle as it opens a reference.
        {"app.flatpak", true},   {"app.FLATPAK", true},
        // Trailing dots and spaces do not hide the type.
        {"x.desktop.", true},    {"x.desktop ", true},    {"x.desktop. . ", true},  {"x.sh ", true},
        {"x.flatpak...", true},  {"x.desktop\u3000", true},
        {"a.tar.gz", false},     {"sh", false},           {".sh", false},           {".sh.", false},
        {"report.pdf", false},   {"report.pdf.", false},  {"x.desktop.txt", false}, {"x.desktop.txt.", false},
        {"...", false},          {"", false},
        {"x.so.txt", false},     {"so", false},           {".so", false},           {"x.sock", false},
    };
    for (const auto& row : rows) EXPECT_EQ(R::isDangerous(row.name), row.dangerous) << '"' << row.name << '"';
}

TEST(BrowserDownloadRules, SizeSpeedAndTimeTexts) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } sizes[] = {
        {-1, "大小未知"},        {0, "0 字节"},          {512, "512 字节"},      {999, "999 字节"},
        {1000, "1 KB"},          {1500, "1.5 KB"},        {99'949, "99.9 KB"},    {150'000, "150 KB"},
        {999'999, "1000 KB"},    {1'000'000, "1 MB"},     {12'000'000, "12 MB"},  {2'500'000'000, "2.5 GB"},
        {1'234'567'890'123, "1235 GB"}, {INT64_MAX, "9223372037 GB"},
    };
    for (const auto& row : sizes) EXPECT_EQ(R::byteText(row.bytes), row.text) << row.bytes;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double speed : {0.0, -5.0, nan, inf, -inf}) EXPECT_EQ(R::speedText(speed), "0 字节/s") << speed;
    EXPECT_EQ(R::speedText(999.6), "1 KB/s");
    EXPECT_EQ(R::speedText(1536.4), "1.5 KB/s");
    EXPECT_EQ(R::speedText(0.4), "0 字节/s");
    EXPECT_EQ(R::speedText(1e300), "9223372037 GB/s");  // clamped, not undefined

    const struct {
        double seconds;
        std::optional<std::string> text;
    } times[] = {
        {0, std::nullopt},        {-3, std::nullopt},       {nan, std::nullopt},      {inf, std::nullopt},
        {0.2, "剩余 1 秒"},       {59.7, "剩余 60 秒"},     {60, "剩余 1 分钟"},      {90, "剩余 2 分钟"},
        {3590, "剩余 60 分钟"},   {5400, "剩余 2 小时"},    {1'000'000, "剩余 278 小时"}, {1e300, std::nullopt},
    };
    for (const auto& row : times) EXPECT_EQ(R::remainingText(row.seconds), row.text) << row.seconds;
}

TEST(BrowserDownloadRules, FractionAndIsolation) {
    EXPECT_EQ(R::fraction(5, 0), std::nullopt);
    EXPECT_EQ(R::fraction(5, -1), std::nullopt);
    EXPECT_EQ(R::fraction(50, 200), 0.25);
    EXPECT_EQ(R::fraction(300, 200), 1.0);
    EXPECT_EQ(R::fraction(-5, 200), 0.0);
    EXPECT_EQ(R::isolated(""), "");
    EXPECT_EQ(R::isolated("a.txt"), "\u2068a.txt\u2069");
}

TEST(BrowserDownloadRules, Sanitized) {
    const struct {
        std::string proposed;
        std::optional<std::string> name;
    } rows[] = {
        {"..\\evil/../a:b.txt", "a-b.txt"},
        {"report.pdf/", "report.pdf"},
        {"  .hidden  ", "hidden"},
        {"...", std::nullopt},
        // Never hidden, never only dots: dots and spaces go from the front
        // until neither leads.
        {" . .x", "x"},
        {". .bashrc", "bashrc"},
        {". .", std::nullopt},
        {" . . . ", std::nullopt},
        {".. .\u3000.profile", "profile"},
        {"\u200B. .bashrc", "bashrc"},
        {"dir/. .config", "config"},
        {"a. .b", "a. .b"},
        {"\u202Egnp.exe", "gnp.exe"},
        {"////", std::nullopt},
        {"", std::nullopt},
        {"a\u200Bb\uFEFF\u061C\u0085c\x01.txt", "abc.txt"},
        {"\u3000名字.pdf\u3000", "名字.pdf"},
    };
    for (const auto& row : rows) EXPECT_EQ(R::sanitized(row.proposed), row.name) << row.proposed;
}

TEST(BrowserDownloadRules, TruncatedNeverPassesTheByteLimit) {
    const std::string ascii = std::string(296, 'a') + ".PDF";
    const std::string cut = R::truncated(ascii);
    EXPECT_EQ(cut, std::string(236, 'a') + ".pdf");

    std::string wide;
    for (int i = 0; i < 100; ++i) wide += "中";  // 300 bytes, no extension
    const std::string wideCut = R::truncated(wide);
    EXPECT_EQ(wideCut.size(), 240u);
    EXPECT_EQ(unicode::graphemeCount(wideCut), 80u);

    // A character is never split: 3-byte characters under a 236-byte budget.
    std::string wideWithExt = wide + ".txt";
    const std::string wideExtCut = R::truncated(wideWithExt);
    EXPECT_EQ(wideExtCut.size(), 78 * 3 + 4u);
    EXPECT_TRUE(unicode::isValidUtf8(wideExtCut));

    // An over-long extension is shortened as well; the base keeps a character.
    const std::string longExtension = "n." + std::string(300, 'X');
    const std::string longCut = R::truncated(longExtension);
    EXPECT_EQ(longCut, "n." + std::string(238, 'x'));

    const std::string wideBaseLongExt = "中中." + std::string(250, 'e');
    const std::string wideBaseCut = R::truncated(wideBaseLongExt);
    EXPECT_EQ(wideBaseCut, "中." + std::string(236, 'e'));

    // One character longer than the whole limit is cut by scalars.
    const std::string marks = "a" + [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\u0301";
        return s;
    }();
    const std::string marksCut = R::truncated(marks);
    EXPECT_LE(marksCut.size(), 240u);
    EXPECT_FALSE(marksCut.empty());
    EXPECT_TRUE(unicode::isValidUtf8(marksCut));

    EXPECT_EQ(R::truncated(std::string(240, 'a')), std::string(240, 'a'));
}

TEST(BrowserDownloadRules, FileNameFromASuggestionOrTheAddress) {
    EXPECT_EQ(R::fileName(std::nullopt, QUrl("https://example.com/")), "下载文件");
    EXPECT_EQ(R::fileName("", QUrl("https://example.com/dl/a%20b.zip")), "a b.zip");
    EXPECT_EQ(R::fileName(std::nullopt, std::nullopt), "下载文件");
    EXPECT_EQ(R::fileName(". .", std::nullopt), "下载文件");
    EXPECT_EQ(R::fileName(". .", QUrl("https://example.com/x/.%20.bashrc")), "bashrc");
    EXPECT_EQ(R::fileName("..", QUrl("https://example.com/x/report.pdf?y=1")), "report.pdf");
    EXPECT_EQ(R::fileName("name.txt", QUrl("https://example.com/other.bin")), "name.txt");
    EXPECT_EQ(R::fileName(std::nullopt, QUrl("https://example.com/%E4%B8%AD.txt")), "中.txt");
    // Escapes that decode to no valid text keep their escaped form.
    EXPECT_EQ(R::fileName(std::nullopt, QUrl("https://example.com/%FF.bin")), "%FF.bin");
    EXPECT_EQ(R::fileName(std::nullopt, QUrl("https://example.com/a%2Fb.txt")), "b.txt");
}

TEST(BrowserDownloadRules, UniqueName) {
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
    EXPECT_EQ(R::uniqueName("a.pdf", isTaken), "a.pdf");
    taken = {"a.pdf"};
    EXPECT_EQ(R::uniqueName("a.pdf", isTaken), "a (2).pdf");
    taken = {"a.pdf", "a (2).pdf"};
    EXPECT_EQ(R::uniqueName("a.pdf", isTaken), "a (3).pdf");
    taken = {"Photo.JPG"};
    EXPECT_EQ(R::uniqueName("Photo.JPG", isTaken), "Photo (2).JPG");
    taken = {"archive.tar.gz"};
    EXPECT_EQ(R::uniqueName("archive.tar.gz", isTaken), "archive.tar (2).gz");
    taken = {".bashrc"};
    EXPECT_EQ(R::uniqueName(".bashrc", isTaken), ".bashrc (2)");

    const std::string long238 = std::string(234, 'a') + ".pdf";
    taken = {long238};
    const std::string fitted = R::uniqueName(long238, isTaken);
    EXPECT_LE(fitted.size(), 240u);
    EXPECT_EQ(fitted, std::string(232, 'a') + " (2).pdf");

    const std::string all = R::uniqueName("x.bin", [](const std::string& name) { return name != "never"; });
    ASSERT_EQ(all.size(), std::string("x (12345678).bin").size());
    EXPECT_EQ(all.substr(0, 3), "x (");
    EXPECT_EQ(all.substr(11), ").bin");
    for (char c : all.substr(3, 8)) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)) << all;
}

}  // namespace
}  // namespace qiv
