#include "BrowserFeature/Downloads/BrowserDownloadCenter.h"
#include "BrowserFeature/Session/BrowserSession.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindow.h"
#include "BrowserFeature/Views/Incognito/IncognitoWindowController.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "QivBrowser/App/Bridges/BrowserShellBridge.h"
#include "QivBrowser/Engine/tests/EngineContainerFixture.h"
#include "QivBrowser/Lifecycle/WindowControlButton.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qiv::test {
namespace {

namespace fs = std::filesystem;

// Every name below ".test" reaches the loopback server, so the pages can come
// from host names of this run's own, which no file may keep. Set before the
// engine starts, that is before main().
const bool incognitoEngineFlags = [] {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --host-resolver-rules=\"MAP *.test 127.0.0.1\" --no-proxy-server";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    return true;
}();

struct IncognitoFileFacts {
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    std::string content;
    bool operator==(const IncognitoFileFacts&) const = default;
};
using IncognitoSnapshot = std::map<std::string, IncognitoFileFacts>;

std::string incognitoReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file below `root`: its size, its change time to the
// nanosecond and its bytes; folders by name.
IncognitoSnapshot incognitoSnapshot(const fs::path& root) {
    IncognitoSnapshot snapshot;
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const std::string relative = fs::relative(it->path(), root, ignored).string();
        if (!it->is_regular_file(ignored)) {
            if (it->is_directory(ignored)) snapshot[relative + "/"] = {};
            continue;
        }
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0) continue;
        snapshot[relative] = {static_cast<std::uintmax_t>(st.st_size),
                              std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                              incognitoReadFile(it->path())};
    }
    return snapshot;
}

// Qt's compiled shaders, which the first frame of any web view adds to the
// cache folder; they hold no page data (the search below still looks in them).
bool incognitoIsShaderCache(const std::string& path) {
    return path.starts_with("cache/qtshadercache-");
}

std::uint32_t incognitoBigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether `journal`, a database's rollback journal, holds nothing but pages of
// `database` as they were: the engine's history keeps a transaction open, and
// its own upkeep a minute after start saves the pages it is about to change
// there. Such a journal can hold only what the database already held; a page
// it does not hold as it was, or anything that is not a journal, counts as a
// change.
bool incognitoJournalHoldsOnlyPagesOf(const std::string& journal, const std::string& database) {
    static const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    constexpr std::size_t headerSize = 28;
    std::size_t at = 0;
    std::uint32_t sectorSize = 0;
    std::uint32_t pageSize = 0;
    while (at < journal.size()) {
        // A journal is a header padded to its sector, then page records, and
        // may carry a further header at a sector's start. A header's mark
        // stays zero until the journal is first synced.
        const bool sectorStart = at == 0 || (sectorSize != 0 && at % sectorSize == 0);
        const bool marked = journal.compare(at, magic.size(), magic) == 0;
        if (sectorStart && at + headerSize <= journal.size() &&
            (marked || journal.compare(at, magic.size(), std::string(magic.size(), '\0')) == 0)) {
            const std::uint32_t headerSector = incognitoBigEndian32(journal, at + 20);
            const std::uint32_t headerPage = incognitoBigEndian32(journal, at + 24);
            if (headerSector >= headerSize && headerPage >= 512 && headerPage <= 65536) {
                sectorSize = headerSector;
                pageSize = headerPage;
                at += sectorSize;
                continue;
            }
            if (marked) return false;
        }
        if (pageSize == 0) return false;
        // What is left of a sector after the last record before a header, or
        // at the end.
        const std::size_t sectorEnd = std::min(journal.size(), (at / sectorSize + 1) * sectorSize);
        const std::size_t nonZero = journal.find_first_not_of('\0', at);
        if (nonZero == std::string::npos || nonZero >= sectorEnd) {
            at = sectorEnd;
            continue;
        }
        const std::size_t record = 4 + std::size_t(pageSize) + 4;
        if (at + record > journal.size()) return false;
        const std::uint32_t page = incognitoBigEndian32(journal, at);
        const std::size_t offset = std::size_t(page - 1) * pageSize;
        if (page == 0 || offset + pageSize > database.size() ||
            journal.compare(at + 4, pageSize, database, offset, pageSize) != 0) {
            return false;
        }
        at += record;
    }
    return true;
}

// What differs between two snapshots, one line each, but for Qt's shaders and
// a rollback journal that only saved pages of its unchanged database.
std::vector<std::string> incognitoDifferences(const IncognitoSnapshot& before, const IncognitoSnapshot& after) {
    std::vector<std::string> lines;
    for (const auto& [path, facts] : after) {
        if (incognitoIsShaderCache(path)) continue;
        const auto found = before.find(path);
        if (found == before.end()) {
            lines.push_back("new " + path);
        } else if (!(found->second == facts)) {
            constexpr std::string_view suffix = "-journal";
            const std::string database =
                path.ends_with(suffix) ? path.substr(0, path.size() - suffix.size()) : std::string();
            const bool onlySavedPages = !database.empty() && before.contains(database) && after.contains(database) &&
                                        before.at(database) == after.at(database) &&
                                        incognitoJournalHoldsOnlyPagesOf(facts.content, before.at(database).content);
            if (!onlySavedPages) lines.push_back("changed " + path);
        }
    }
    for (const auto& [path, facts] : before) {
        if (!after.contains(path)) lines.push_back("gone " + path);
    }
    return lines;
}

// `text` as it may sit in a file: as bytes, or in UTF-16 as the engine keeps
// some of its strings.
bool incognitoHolds(const std::string& content, const std::string& text) {
    if (content.find(text) != std::string::npos) return true;
    std::string wide;
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return content.find(wide) != std::string::npos;
}

ServerReply incognitoHTML(std::string body, HTTPHeaders headers = {}) {
    ServerReply reply;
    reply.headers = std::move(headers);
    reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    reply.headers.emplace_back("Cache-Control", "no-store");
    reply.body = std::move(body);
    return reply;
}

std::string incognitoToken() {
    return std::to_string(::getpid()) + QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
}

// Counts the ends of the engine's incognito pieces of the maker it wraps:
// the data stores released (once each release has run) and the driver's
// helpers let go.
struct IncognitoEngineCounts {
    int made = 0;
    int released = 0;
    int helpersReleased = 0;
};

AppContainer::BrowserEngineMaker incognitoCounting(AppContainer::BrowserEngineMaker maker,
                                                   std::shared_ptr<IncognitoEngineCounts> counts) {
    return [maker, counts](BrowserDownloadCenter& downloads, SystemDownloadFileSystem& files) {
        AppContainer::BrowserEngine engine = maker(downloads, files);
        engine.incognitoPages = [make = engine.incognitoPages, counts] {
            AppContainer::IncognitoPages pages = make();
            ++counts->made;
            pages.releaseDataStore = [release = pages.releaseDataStore, counts]() -> QCoro::Task<void> {
                co_await release();
                ++counts->released;
            };
            return pages;
        };
        engine.releaseIncognitoHelpers = [release = engine.releaseIncognitoHelpers, counts] {
            ++counts->helpersReleased;
            release();
        };
        return engine;
    };
}

// The incognito window of the container over the real engine, browsing pages
// of this run's own host names on a loopback server.
class IncognitoEndToEnd : public EngineContainerFixture {
public:
    IncognitoEndToEnd() {
        EXPECT_TRUE(incognitoEngineFlags);
        server.on("GET", "/start", [this](const ReceivedRequest&) {
            return incognitoHTML(
                "<html><head><title>无痕</title><link rel='stylesheet' href='/style.css'></head><body>"
                "<p>无痕页面</p><img src='" +
                    origin(thirdHost) +
                    "/pixel'>"
                    "<script>localStorage.setItem('qivkey', '" +
                    storedValue +
                    "');"
                    "fetch('/stored?v=' + encodeURIComponent(localStorage.getItem('qivkey') || 'none'));"
                    "</script></body></html>",
                {{"Set-Cookie", "qivsid=" + cookieValue + "; Max-Age=86400; Path=/"}});
        });
        server.on("GET", "/style.css", [](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {
                {"Content-Type", "text/css"}, {"Cache-Control", "public, max-age=86400"}, {"ETag", "\"qiv-style\""}};
            reply.body = "body { color: #123456; }";
            return reply;
        });
        server.on("GET", "/pixel", [this](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "image/gif"},
                             {"Cache-Control", "public, max-age=86400"},
                             {"Set-Cookie", "tp=" + thirdValue + "; Max-Age=86400; Path=/; SameSite=None"}};
            reply.body = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
            return reply;
        });
        // The third party's own page sets a cookie of its own; a page of the
        // first host then shows its image.
        server.on("GET", "/third-check", [this](const ReceivedRequest&) {
            return incognitoHTML("<html><body>第三方</body></html>",
                                 {{"Set-Cookie", "tpown=" + thirdValue + "; Max-Age=86400; Path=/"}});
        });
        server.on("GET", "/embed", [this](const ReceivedRequest&) {
            return incognitoHTML("<html><body><img src='" + origin(thirdHost) + "/pixel-again'></body></html>");
        });
        server.on("GET", "/pixel-again", [](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "image/gif"}, {"Cache-Control", "no-store"}};
            reply.body = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
            return reply;
        });
        for (const char* path : {"/second", "/stored", "/check"}) {
            server.on("GET", path, [](const ReceivedRequest&) {
                return incognitoHTML(
                    "<html><body><script>fetch('/stored-now?v=' + "
                    "encodeURIComponent(localStorage.getItem('qivkey') || 'none'));</script>"
                    "</body></html>");
            });
        }
        server.on("GET", "/stored-now", [](const ReceivedRequest&) { return incognitoHTML("ok"); });
        server.on("GET", "/file", [this](const ReceivedRequest&) {
            ServerReply reply;
            reply.headers = {{"Content-Type", "text/plain"},
                             {"Content-Disposition", "attachment; filename=\"notes.txt\""}};
            reply.body = downloadBody;
            return reply;
        });
    }

    std::string origin(const std::string& host) const { return "http://" + host + ":" + std::to_string(server.port()); }
    QUrl url(const std::string& host, const std::string& path) const {
        return QUrl(QString::fromStdString(origin(host) + path));
    }

    // The requests for `path` (with its query) that came for `host`.
    std::vector<ReceivedRequest> requestsFor(const std::string& host, const std::string& path) const {
        std::vector<ReceivedRequest> found;
        const std::string hostHeader = host + ":" + std::to_string(server.port());
        for (const ReceivedRequest& request : server.requests()) {
            if (request.path == path && request.header("Host") == hostHeader) found.push_back(request);
        }
        return found;
    }
    bool awaitRequest(const std::string& host, const std::string& path, std::size_t count = 1) const {
        return test::waitOnEvents([&] { return requestsFor(host, path).size() >= count; }, patienceMs);
    }
    static std::string cookiesOf(const ReceivedRequest& request) { return request.header("Cookie").value_or(""); }

    IncognitoWindowController& incognito() const { return container->browserBridge().incognito(); }

    // Waits for the engine to let go of what the ended session held.
    void awaitReleased(const IncognitoEngineCounts& counts, int expected) {
        EXPECT_TRUE(test::waitOnEvents(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return counts.released >= expected;
            },
            patienceMs));
        // The engine ends an off-the-record profile on its own threads.
        QTest::qWait(1500);
    }

    const std::string token = incognitoToken();
    const std::string firstHost = "qiv" + token + ".test";
    const std::string thirdHost = "qivthird" + token + ".test";
    const std::string cookieValue = "cookie" + token;
    const std::string thirdValue = "third" + token;
    const std::string storedValue = "stored" + token;
    const std::string downloadBody = std::string(64 * 1024, 'q');
    LocalHTTPServer server;
    std::shared_ptr<IncognitoEngineCounts> counts = std::make_shared<IncognitoEngineCounts>();
};

// Browsing with cookies, site storage, cached replies, a third-party cookie
// and a confirmed download, then the window's own close button: afterwards
// the only new file in the data, cache, config, staging and download folders
// is the download, nothing else changed, no file holds the host names or the
// values the pages stored, and the next window starts without the cookie and
// the storage.
TEST_F(IncognitoEndToEnd, TheWindowLeavesOnlyTheConfirmedDownload) {
    build(incognitoCounting(WebBrowserEngine::maker(clock, clock), counts));
    BrowserDownloadCenter& downloads = container->downloads();
    downloads.changeDirectory(QUrl::fromLocalFile(QString::fromStdString(downloadFolder().string())),
                              BrowserScope::Incognito);
    // The normal profile writes its preferences some seconds after it starts;
    // that settles before the first look.
    const fs::path normalPrefs =
        dataFolder() / QCoreApplication::applicationName().toStdString() / "WebEngine" / "user_prefs.json";
    EXPECT_TRUE(test::waitOnEvents([&] { return fs::exists(normalPrefs); }, patienceMs));
    QTest::qWait(500);
    const IncognitoSnapshot before = incognitoSnapshot(folder.path());

    incognito().open(url(firstHost, "/start"));
    IncognitoWindow* window = incognito().window();
    ASSERT_NE(window, nullptr);
    BrowserSession* session = incognito().session();
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, qiv::test::patienceMs));
    ASSERT_TRUE(awaitRequest(firstHost, "/stored"));
    EXPECT_EQ(requestsFor(firstHost, "/stored").front().query, "v=" + storedValue) << "the page could store";
    ASSERT_TRUE(awaitRequest(firstHost, "/style.css"));
    ASSERT_TRUE(awaitRequest(thirdHost, "/pixel"));
    showAndGrab(*window, QStringLiteral("incognito-engine-browsing"));

    // The session holds its cookie and storage while it runs.
    session->open(url(firstHost, "/second"), std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    ASSERT_TRUE(awaitRequest(firstHost, "/second"));
    EXPECT_NE(cookiesOf(requestsFor(firstHost, "/second").front()).find("qivsid=" + cookieValue), std::string::npos);
    ASSERT_TRUE(awaitRequest(firstHost, "/stored-now"));
    EXPECT_EQ(requestsFor(firstHost, "/stored-now").front().query, "v=" + storedValue);
    // Third-party cookies are refused both ways: the one the image tried to
    // set never reaches the third party's own page, and the one that page
    // sets is not sent with its image in the first host's page. (Over plain
    // HTTP the engine's own cookie rules refuse them too.)
    session->open(url(thirdHost, "/third-check"), std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    ASSERT_TRUE(awaitRequest(thirdHost, "/third-check"));
    EXPECT_EQ(cookiesOf(requestsFor(thirdHost, "/third-check").front()).find("tp="), std::string::npos);
    session->open(url(firstHost, "/embed"), std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    ASSERT_TRUE(awaitRequest(thirdHost, "/pixel-again"));
    EXPECT_EQ(cookiesOf(requestsFor(thirdHost, "/pixel-again").front()), "");

    // A download the user confirms.
    session->open(url(firstHost, "/file"), std::nullopt, BrowserOpenDisposition::NewTab, std::nullopt, false);
    ASSERT_TRUE(
        test::waitOnEvents([&] { return downloads.confirmation(BrowserScope::Incognito).has_value(); }, patienceMs));
    const BrowserDownloadConfirmation confirmation = *downloads.confirmation(BrowserScope::Incognito);
    EXPECT_EQ(confirmation.fileName, "notes.txt");
    downloads.confirmDownload(confirmation.id);
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            const BrowserDownloadItem* item = downloads.item(confirmation.id);
            return item && item->state.kind() == BrowserDownloadItem::State::Kind::Completed;
        },
        patienceMs));
    EXPECT_EQ(incognitoReadFile(downloadFolder() / "notes.txt"), downloadBody);
    ASSERT_GT(session->group().tabs().size(), 1u);

    // The window's own close button, with several tabs open: one end.
    WindowControlButton* close = nullptr;
    for (WindowControlButton* button : window->findChildren<WindowControlButton*>()) {
        if (button->role() == WindowControlButton::Role::Close) close = button;
    }
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(incognito().window(), nullptr);
    EXPECT_EQ(incognito().session(), nullptr);
    ASSERT_TRUE(container->browser().state().notice.has_value());
    EXPECT_EQ(container->browser().state().notice->text, QStringLiteral("已关闭所有无痕标签页"));
    EXPECT_TRUE(downloads.items(BrowserScope::Incognito).empty());
    awaitReleased(*counts, 1);
    EXPECT_EQ(counts->released, 1);
    EXPECT_EQ(counts->helpersReleased, 1);

    const IncognitoSnapshot after = incognitoSnapshot(folder.path());
    const std::string download = fs::relative(downloadFolder() / "notes.txt", folder.path()).string();
    std::string shown;
    for (const std::string& line : incognitoDifferences(before, after)) {
        const std::string path = line.substr(line.find(' ') + 1);
        if (after.contains(path)) shown += line + ": " + after.at(path).content.substr(0, 400) + "\n";
    }
    EXPECT_EQ(incognitoDifferences(before, after), std::vector<std::string>{"new " + download}) << shown;
    for (const auto& [path, facts] : after) {
        if (path == download) continue;
        for (const std::string& secret : {firstHost, thirdHost, cookieValue, thirdValue, storedValue, token}) {
            EXPECT_FALSE(incognitoHolds(facts.content, secret)) << path << " holds " << secret;
        }
    }

    // A new window: a fresh session and store, without the cookie or the storage.
    incognito().open(url(firstHost, "/check"));
    ASSERT_NE(incognito().session(), nullptr);
    ASSERT_TRUE(awaitRequest(firstHost, "/check"));
    EXPECT_EQ(cookiesOf(requestsFor(firstHost, "/check").front()), "");
    ASSERT_TRUE(awaitRequest(firstHost, "/stored-now", 2));
    EXPECT_EQ(requestsFor(firstHost, "/stored-now").back().query, "v=none");
    EXPECT_EQ(counts->made, 2);
    incognito().close();
    awaitReleased(*counts, 2);
}

// Closing the last tab ends the session as the window's close does, once:
// the window goes, the main browser shows the notice, the store and the
// helpers are let go once, and the next request starts over.
TEST_F(IncognitoEndToEnd, ClosingTheLastTabEndsTheSessionOnce) {
    build(incognitoCounting(WebBrowserEngine::maker(clock, clock), counts));
    incognito().open(url(firstHost, "/second"));
    ASSERT_TRUE(awaitRequest(firstHost, "/second"));
    BrowserSession* session = incognito().session();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(incognito().window(), nullptr);
    int notices = 0;
    QObject::connect(&container->browser(), &BrowserSession::changed, [&, last = std::optional<int>()]() mutable {
        const auto& notice = container->browser().state().notice;
        if (notice && notice->id != last) {
            last = notice->id;
            ++notices;
        }
    });

    // Tab by tab, from the active one.
    for (int guard = 0; guard < 10 && incognito().session(); ++guard) {
        const auto active = incognito().session()->activeTabID();
        ASSERT_TRUE(active.has_value());
        incognito().session()->closeTab(*active);
    }
    EXPECT_EQ(incognito().session(), nullptr);
    EXPECT_EQ(incognito().window(), nullptr);
    EXPECT_EQ(notices, 1);
    ASSERT_TRUE(container->browser().state().notice.has_value());
    EXPECT_EQ(container->browser().state().notice->text, QStringLiteral("已关闭所有无痕标签页"));
    awaitReleased(*counts, 1);
    EXPECT_EQ(counts->released, 1);
    EXPECT_EQ(counts->helpersReleased, 1);

    incognito().open(url(firstHost, "/check"));
    ASSERT_NE(incognito().session(), nullptr);
    EXPECT_EQ(counts->made, 2);
    ASSERT_TRUE(awaitRequest(firstHost, "/check"));
    incognito().close();
    awaitReleased(*counts, 2);
    EXPECT_EQ(notices, 2);
}

// The journal check on made-up files: a database of three 512-byte pages, and
// journals in the engine's layout (a 512-byte sector) saving some of them.
TEST(IncognitoJournalCheck, AcceptsOnlyPagesTheDatabaseHeld) {
    constexpr std::uint32_t pageSize = 512;
    std::string database;
    for (char fill : {'a', 'b', 'c'}) database += std::string(pageSize, fill);
    const auto bigEndian = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    const auto header = [&] {
        std::string bytes("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        bytes += bigEndian(0xffffffff) + bigEndian(7) + bigEndian(3) + bigEndian(512) + bigEndian(pageSize);
        bytes.resize(512, '\0');
        return bytes;
    };
    const auto record = [&](std::uint32_t page, const std::string& data) {
        return bigEndian(page) + data + bigEndian(9);
    };
    const std::string pageB(pageSize, 'b');
    const std::string pageC(pageSize, 'c');
    std::string leaked = pageB;
    leaked.replace(10, 14, "qivsecret.test");

    const struct {
        const char* name;
        std::string journal;
        bool accepted;
    } cases[] = {
        {"empty, as after a commit", "", true},
        {"saved pages", header() + record(2, pageB) + record(3, pageC), true},
        {"saved pages, the header not yet marked", std::string(8, '\0') + header().substr(8) + record(2, pageB), true},
        {"saved page, then the sector's rest", header() + record(3, pageC) + std::string(100, '\0'), true},
        {"a second header", header() + record(2, pageB) + std::string(504, '\0') + header() + record(3, pageC), true},
        {"a page it did not hold", header() + record(2, leaked), false},
        {"a page in the wrong place", header() + record(3, pageB), false},
        {"a page past its end", header() + record(4, pageB), false},
        {"page zero", header() + record(0, pageB), false},
        {"bytes after the records", header() + record(2, pageB) + "qivsecret.test", false},
        {"no header", record(2, pageB), false},
        {"plain text", "qivsecret.test", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(incognitoJournalHoldsOnlyPagesOf(c.journal, database), c.accepted) << c.name;
    }
}

}  // namespace
}  // namespace qiv::test
