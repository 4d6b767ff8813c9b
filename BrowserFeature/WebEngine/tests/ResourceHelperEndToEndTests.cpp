#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/EngineTestReplies.h"
#include "BrowserFeature/WebEngine/tests/PageHearsInput.h"
#include "BrowserFeature/WebEngine/tests/RecordingPageEvents.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineScript>

#include <gmock/gmock.h>

#include <memory>
#include <mutex>
#include <optional>

namespace qiv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A tenth of a second of silence, which the engine plays in an audio or a
// video element.
ServerReply wav() {
    const std::uint32_t samples = 800;
    std::string body;
    const auto word = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) body.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    body += "RIFF";
    word(36 + samples, 4);
    body += "WAVEfmt ";
    word(16, 4);
    word(1, 2);     // PCM
    word(1, 2);     // mono
    word(8000, 4);  // samples per second
    word(8000, 4);  // bytes per second
    word(1, 2);     // bytes per sample
    word(8, 2);     // bits per sample
    body += "data";
    word(samples, 4);
    body.append(samples, static_cast<char>(0x80));
    ServerReply reply;
    reply.headers = {{"Content-Type", "audio/wav"}};
    reply.body = body;
    return reply;
}

// The real engine with the helper in its pages; the valid requests the pages
// pass on are kept. The page's clock is a manual one that moves only when a
// test says so.
class ResourceHelperEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        factory = std::make_unique<WebEnginePageFactory>(
            BrowserScope::Incognito, WebEngineStorageFolders{},
            [clock = manual] { return secondsFromDuration(clock->uptime()); }, manual);
        factory->attachResourceDownloads(
            [this](const BrowserDownloadRequest& request) { requests.push_back(request); });
        auto made = factory->makePage("tab-1", events.link());
        page.reset(static_cast<WebTabPage*>(made.release()));
        page->view()->resize(640, 480);
        page->view()->show();
    }
    void TearDown() override {
        page.reset();
        factory.reset();
    }

    void load(const char* path) {
        events.lines.clear();
        events.updates.clear();
        page->load(server.url(path));
        ASSERT_TRUE(test::waitOnEvents(
            [&] {
                return !events.linesStarting("commit").empty() && !events.updates.empty() &&
                       !events.updates.back().isLoading;
            },
            patienceMs));
    }

    QVariant run(const QString& script, quint32 world) {
        // Shared with the callback, which may come after a wait that gave up.
        const auto result = std::make_shared<std::optional<QVariant>>();
        page->enginePage()->runJavaScript(script, world, [result](const QVariant& value) { *result = value; });
        EXPECT_TRUE(test::waitOnEvents([&] { return result->has_value(); }, patienceMs)) << script.toStdString();
        return result->value_or(QVariant());
    }
    // Whether the helper's host is what the page shows at the point: the hint
    // at the bottom right corner, the open list's backdrop anywhere.
    bool helperAt(const char* x, const char* y) {
        return inPage(QStringLiteral("document.elementFromPoint(%1, %2) === "
                                     "document.querySelector('[data-qiv-resource-ui]')")
                          .arg(QLatin1String(x), QLatin1String(y)))
            .toBool();
    }
    bool hintShown() {
        return helperAt("document.documentElement.clientWidth - 20", "document.documentElement.clientHeight - 20");
    }
    bool listOpen() {
        return helperAt("document.documentElement.clientWidth / 2", "document.documentElement.clientHeight / 2");
    }
    QVariant inHelperWorld(const QString& script) { return run(script, QWebEngineScript::ApplicationWorld); }
    QVariant inPage(const QString& script) { return run(script, QWebEngineScript::MainWorld); }

    // What the application's own world may send: the text, over the channel,
    // returning once the page has taken it.
    void sendOverChannel(const QString& text) {
        const QString literal =
            QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        // One client per document: a second would take the transport's replies from the first.
        inHelperWorld(QStringLiteral("window.__sent = false;"
                                     "(window.__client || (window.__client = new Promise(ok =>"
                                     "  new QWebChannel(qt.webChannelTransport, c => ok(c.objects.qivResource)))))"
                                     ".then(o => o.request(%1, () => { window.__sent = true; })); 0")
                          .arg(literal));
        EXPECT_TRUE(
            test::waitOnEvents([&] { return inHelperWorld(QStringLiteral("window.__sent")).toBool(); }, patienceMs));
    }
    QString validRequest(const char* path, const char* kind) const {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("nonce"), page->resourceNonce().value_or(QString()));
        query.addQueryItem(QStringLiteral("url"),
                           QString::fromLatin1(QUrl::toPercentEncoding(server.url(path).toString())));
        query.addQueryItem(QStringLiteral("kind"), QString::fromLatin1(kind));
        return QStringLiteral("qiv-resource://download?") + query.toString(QUrl::FullyEncoded);
    }

    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    LocalHTTPServer server;
    std::unique_ptr<WebEnginePageFactory> factory;
    RecordingPageEvents events;
    std::unique_ptr<WebTabPage> page;
    std::vector<BrowserDownloadRequest> requests;
};

// One line per entry of the helper's list: "kind path title width×height".
std::vector<std::string> describe(const QVariant& entries) {
    std::vector<std::string> lines;
    for (const QVariant& item : entries.toList()) {
        const QVariantMap entry = item.toMap();
        lines.push_back(entry.value("kind").toString().toStdString() + " " +
                        QUrl(entry.value("url").toString()).path().toStdString() + " " +
                        entry.value("title").toString().toStdString() + " " +
                        std::to_string(entry.value("width").toInt()) + "x" +
                        std::to_string(entry.value("height").toInt()));
    }
    return lines;
}

// The colour of a shot of the page where the hint stands.
std::string cornerColour(const QImage& shot) {
    const QPoint corner(shot.width() - 30 * shot.devicePixelRatio(), shot.height() - 30 * shot.devicePixelRatio());
    return QColor(shot.pixel(corner)).name().toStdString();
}

TEST_F(ResourceHelperEndToEnd, TheHelperListsWhatTheDocumentDeclares) {
    server.on("GET", "/clip.webm", [](const ReceivedRequest&) { return wav(); });
    server.on("GET", "/song.mp3", [](const ReceivedRequest&) { return wav(); });
    server.on("GET", "/wide.png", [](const ReceivedRequest&) { return pngReply(1280, 10); });
    server.on("GET", "/almost.png", [](const ReceivedRequest&) { return pngReply(1279, 900); });
    server.on("GET", "/resources", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body>"
            "<video src='/clip.webm' title='片段'></video>"
            "<audio src='/song.mp3' aria-label='歌曲'></audio>"
            "<img src='/wide.png'><img src='/almost.png' alt='差一点'>"
            "<a href='/doc/Report.PDF'>报告</a>"
            "<a href='/page.html'>普通页面</a>"
            "<a href='/page2.html' download='保存.html'>另存</a>"
            "<a href='/music.mp3'>\n音乐\u202e</a>"
            "<a href='/live/index.M3U8'>直播</a>"
            "<a href='/clip.webm#t=3'>同一片段</a>"
            "<a href='ftp://127.0.0.1/a.zip'>ftp</a>"
            "<a href='http://user@127.0.0.1/a.zip'>带用户</a>"
            "<script>window.addEventListener('load', () => setTimeout(() => document.title = 'ready', 100));"
            "</script></body></html>");
    });
    load("/resources");
    ASSERT_TRUE(test::waitOnEvents([&] { return events.updates.back().title == "ready"; }, patienceMs));

    EXPECT_THAT(
        describe(inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries()"))),
        ElementsAre("video /clip.webm 片段 0x0", "audio /song.mp3 歌曲 0x0", "image /wide.png wide.png 1280x10",
                    "file /doc/Report.PDF 报告 0x0", "file /page2.html 保存.html 0x0", "audio /music.mp3 音乐 0x0"));
    // An incognito page's helper wears the dark look; its host is all the document sees of it.
    EXPECT_TRUE(
        inPage(QStringLiteral("document.querySelector('[data-qiv-resource-ui]').hasAttribute('data-dark')")).toBool());
    EXPECT_EQ(inPage(QStringLiteral("String(document.querySelector('[data-qiv-resource-ui]').shadowRoot)")).toString(),
              QStringLiteral("null"));
}

TEST_F(ResourceHelperEndToEnd, ADownloadPressedInTheHelperLeavesAsAPublicResourceRequest) {
    server.on("GET", "/doc", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>资料</title></head><body><p>一份资料：</p>"
            "<a href='/files/a.pdf'>年度报告</a></body></html>");
    });
    load("/doc");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->view(), qiv::test::patienceMs));
    QWidget* input = page->view()->focusProxy();
    ASSERT_NE(input, nullptr);
    // The helper's hint is the last thing in the tab order: launch, then close.
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries().length")).toInt() == 1; },
        patienceMs));
    ASSERT_TRUE(test::waitOnEvents([&] { return hintShown(); }, patienceMs));
    QTest::keyClick(input, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(input, Qt::Key_Return);
    // The list opens with its close button focused; the row's 下载 is next.
    ASSERT_TRUE(test::waitOnEvents([&] { return listOpen(); }, patienceMs));
    showAndGrab(*page->view(), QStringLiteral("resource-helper-list"));
    QTest::keyClick(input, Qt::Key_Tab);
    QTest::keyClick(input, Qt::Key_Return);

    ASSERT_TRUE(test::waitOnEvents([&] { return !requests.empty(); }, patienceMs));
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.url, server.url("/files/a.pdf"));
    EXPECT_EQ(request.publicResourceKind, "file");
    EXPECT_EQ(request.pageURL, server.url("/doc"));
    EXPECT_EQ(request.tabID, "tab-1");
    EXPECT_EQ(request.scope, BrowserScope::Incognito);
    EXPECT_EQ(request.id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(request.id), QString::fromStdString(request.id).toUpper());
    // The helper only asks: nothing was fetched from the page's side.
    const auto sent = server.requests();
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const auto& r) { return r.path == "/files/a.pdf"; }));
}

TEST_F(ResourceHelperEndToEnd, APageScriptCanNeitherReadTheNonceNorForgeARequest) {
    std::mutex lock;
    std::string dump;
    server.on("POST", "/dump", [&](const ReceivedRequest& request) {
        std::lock_guard guard(lock);
        dump = request.body;
        return htmlReply("ok");
    });
    server.on("GET", "/page", [](const ReceivedRequest&) {
        return htmlReply("<html><body><a href='/files/a.pdf'>文件</a></body></html>");
    });
    load("/page");
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries().length")).toInt() == 1; },
        patienceMs));
    // All the document's own scripts can find of the helper: its host element.
    const QString seen =
        inPage(QStringLiteral(
                   "(() => { const seen = [];"
                   "  if (typeof window.__QIVResourceHelperV1 !== 'undefined') seen.push('helper');"
                   "  if (typeof qt !== 'undefined') seen.push('transport');"
                   "  const host = document.querySelector('[data-qiv-resource-ui]');"
                   "  if (!host) seen.push('no-host'); else if (host.shadowRoot) seen.push('shadow');"
                   "  fetch('/dump', {method: 'POST',"
                   "    body: document.documentElement.outerHTML + Object.getOwnPropertyNames(window).join(' ')})"
                   "    .then(() => { document.title = 'dumped'; });"
                   "  return seen.join(','); })()"))
            .toString();
    EXPECT_EQ(seen, QString());
    ASSERT_TRUE(test::waitOnEvents([&] { return events.updates.back().title == "dumped"; }, patienceMs));
    ASSERT_TRUE(page->resourceNonce());
    {
        std::lock_guard guard(lock);
        ASSERT_FALSE(dump.empty());
        EXPECT_EQ(dump.find(page->resourceNonce()->toStdString()), std::string::npos);
    }

    // Even a script that knew the nonce, right after the user's click, gets
    // nowhere: the address is no way in, by navigation, link or window.
    const QString valid = validRequest("/files/a.pdf", "file");
    QWidget* input = test::inputOnceThePageHearsIt(*page->enginePage(), *page->view());
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(300, 300));
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray{valid}).toJson(QJsonDocument::Compact));
    inPage(QStringLiteral("const t = %1[0];"
                          "const a = document.createElement('a'); a.href = t; document.body.append(a); a.click();"
                          "window.open(t); location.href = t; 0")
               .arg(text));
    QTest::qWait(500);
    EXPECT_THAT(requests, IsEmpty());
    EXPECT_EQ(page->enginePage()->url(), server.url("/page"));

    // The same text from the helper's own world is taken.
    sendOverChannel(valid);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().url, server.url("/files/a.pdf"));
    // That world can call the one method and QObject's deleteLater(), which
    // changes nothing: the next request is still taken.
    inHelperWorld(
        QStringLiteral("window.__client.then(o => { window.__methods = Object.keys(o)"
                       ".filter(k => k.includes('(')).sort().join(','); o.deleteLater(); }); 0"));
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return inHelperWorld(QStringLiteral("typeof window.__methods === 'string'")).toBool(); }, patienceMs));
    EXPECT_EQ(inHelperWorld(QStringLiteral("window.__methods")).toString().toStdString(),
              "deleteLater(),destroyed(),destroyed(QObject*),request(QString)");
    QTest::qWait(200);
    QTest::mouseClick(page->view()->focusProxy(), Qt::LeftButton, {}, QPoint(300, 300));
    sendOverChannel(validRequest("/files/b.pdf", "file"));
    EXPECT_EQ(requests.size(), 2u);
}

TEST_F(ResourceHelperEndToEnd, RequestsAreGatedAndDieWithTheirDocument) {
    server.on("GET", "/one", [](const ReceivedRequest&) { return htmlReply("<html><body>一</body></html>"); });
    server.on("GET", "/two", [](const ReceivedRequest&) { return htmlReply("<html><body>二</body></html>"); });
    load("/one");
    ASSERT_TRUE(page->resourceNonce());

    // Without the user: one request per 30 s on the page's clock.
    sendOverChannel(validRequest("/a.zip", "file"));
    sendOverChannel(validRequest("/b.zip", "file"));
    manual->advance(std::chrono::seconds(29));
    sendOverChannel(validRequest("/c.zip", "file"));
    manual->advance(std::chrono::seconds(1));
    sendOverChannel(validRequest("/d.mp4", "video"));
    // A wrong nonce is refused, the gate aside.
    manual->advance(std::chrono::seconds(30));
    sendOverChannel(validRequest("/e.zip", "file").replace(*page->resourceNonce(), QStringLiteral("0")));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, server.url("/a.zip"));
    EXPECT_EQ(requests[1].url, server.url("/d.mp4"));
    EXPECT_EQ(requests[1].publicResourceKind, "video");

    // The next document gets a nonce of its own; the old one is dead.
    const QString stale = validRequest("/f.zip", "file");
    const QString oldNonce = *page->resourceNonce();
    load("/two");
    ASSERT_TRUE(page->resourceNonce());
    EXPECT_NE(*page->resourceNonce(), oldNonce);
    manual->advance(std::chrono::seconds(30));
    sendOverChannel(stale);
    EXPECT_EQ(requests.size(), 2u);

    // Torn down: no nonce.
    page->tearDown();
    EXPECT_FALSE(page->resourceNonce());
}

// An anchor, a new hash or pushState keeps the document and so its helper:
// the user's download still leaves, with the address the page shows now.
TEST_F(ResourceHelperEndToEnd, ASameDocumentChangeKeepsTheHelperWorking) {
    server.on("GET", "/doc", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>资料</title></head><body><p>一份资料：</p>"
            "<a href='/files/a.pdf'>年度报告</a>"
            "<div style='height: 2000px'></div><h2 id='part'>第二部分</h2>"
            "<a id='jump' href='#part'>跳到第二部分</a></body></html>");
    });
    const struct {
        const char* name;
        const char* script;
        const char* address;
    } moves[] = {
        {"anchor", "document.getElementById('jump').click(); 0", "/doc#part"},
        {"hash", "location.hash = 'more'; 0", "/doc#more"},
        {"pushState", "history.pushState({}, '', '/doc/next?page=2'); 0", "/doc/next?page=2"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        requests.clear();
        load("/doc");
        ASSERT_TRUE(test::waitOnEvents(
            [&] { return inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries().length")).toInt() == 1; },
            patienceMs));
        inPage(QString::fromLatin1(move.script));
        const QUrl moved = server.url(move.address);
        ASSERT_TRUE(test::waitOnEvents(
            [&] { return !events.linesStarting("same-document " + moved.toString().toStdString()).empty(); },
            patienceMs));
        EXPECT_EQ(page->enginePage()->url(), moved);
        // Past the gate's interval: only the document decides.
        manual->advance(std::chrono::seconds(30));
        ASSERT_TRUE(page->resourceNonce());
        sendOverChannel(validRequest("/files/a.pdf", "file"));
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests.front().url, server.url("/files/a.pdf"));
        EXPECT_EQ(requests.front().pageURL, moved);
    }
}

// A page that looks plain: its media are missing or no media at all, and its
// links lead back to itself. Nothing on it can be fetched, so the helper
// offers nothing and shows no hint.
TEST_F(ResourceHelperEndToEnd, APlainPageWithNothingToFetchOffersNothing) {
    server.on("GET", "/broken.webm", [](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "video/webm"}};
        reply.body = "not a video";
        return reply;
    });
    server.on("GET", "/manual.txt", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>说明</title></head><body style='margin: 0; background: #336699'>"
            "<p><a href='#part'>第二部分</a> <a href='' download='本页.html'>保存本页</a>"
            " <a href='#top' download>顶部</a></p>"
            "<audio src='/missing.mp3'></audio><video src='/broken.webm' width='1' height='1'></video>"
            "<h2 id='part'>第二部分</h2></body></html>");
    });
    load("/manual.txt");
    ASSERT_TRUE(test::waitOnEvents(
        [&] {
            return inPage(QStringLiteral("!!(document.querySelector('audio').error &&"
                                         "  document.querySelector('video').error)"))
                .toBool();
        },
        patienceMs));
    // The failures' own scans have run: no hint stands in the corner, and
    // none comes a moment later.
    EXPECT_TRUE(test::waitOnEvents([&] { return !hintShown(); }, patienceMs));
    QTest::qWait(400);
    EXPECT_THAT(describe(inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries()"))), IsEmpty());
    // Where the hint would stand, the page's own colour, once the engine has painted.
    EXPECT_TRUE(
        test::waitOnEvents([&] { return cornerColour(page->view()->grab().toImage()) == "#336699"; }, patienceMs));
    const QImage shot = showAndGrab(*page->view(), QStringLiteral("resource-helper-plain-page"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(cornerColour(shot), "#336699");
}

// A medium offered while it loads and failing afterwards: its failure takes
// it off the list, and the hint with it.
TEST_F(ResourceHelperEndToEnd, AMediumThatFailsAfterItWasOfferedIsDropped) {
    const auto gate = std::make_shared<ReplyGate>();
    server.on("GET", "/late.webm", [gate](const ReceivedRequest&) {
        ServerReply reply;
        reply.headers = {{"Content-Type", "video/webm"}};
        reply.body = "not a video";
        reply.hold = gate;
        return reply;
    });
    server.on("GET", "/clip", [](const ReceivedRequest&) {
        return htmlReply("<html><body style='margin: 0; background: #336699'><p>片段</p></body></html>");
    });
    load("/clip");
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return inHelperWorld(QStringLiteral("!!window.__QIVResourceHelperV1")).toBool(); }, patienceMs));
    inPage(
        QStringLiteral("const v = document.createElement('video'); v.src = '/late.webm';"
                       "document.body.append(v); 0"));
    ASSERT_TRUE(test::waitOnEvents([&] { return gate->waiting() > 0; }, patienceMs));
    ASSERT_TRUE(test::waitOnEvents([&] { return hintShown(); }, patienceMs));
    EXPECT_THAT(describe(inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries()"))),
                ElementsAre("video /late.webm late.webm 0x0"));
    EXPECT_TRUE(
        test::waitOnEvents([&] { return cornerColour(page->view()->grab().toImage()) != "#336699"; }, patienceMs));
    EXPECT_NE(cornerColour(showAndGrab(*page->view(), QStringLiteral("resource-helper-medium-loading"))), "#336699");

    gate->open();
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return inPage(QStringLiteral("!!document.querySelector('video').error")).toBool(); }, patienceMs));
    EXPECT_TRUE(test::waitOnEvents([&] { return !hintShown(); }, patienceMs));
    EXPECT_THAT(describe(inHelperWorld(QStringLiteral("window.__QIVResourceHelperV1.entries()"))), IsEmpty());
    EXPECT_TRUE(
        test::waitOnEvents([&] { return cornerColour(page->view()->grab().toImage()) == "#336699"; }, patienceMs));
    EXPECT_EQ(cornerColour(showAndGrab(*page->view(), QStringLiteral("resource-helper-medium-failed"))), "#336699");
}

}  // namespace
}  // namespace qiv::test
