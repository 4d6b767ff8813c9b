#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebPageDialog.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/EngineTestReplies.h"
#include "BrowserFeature/WebEngine/tests/PageHearsInput.h"
#include "BrowserFeature/WebEngine/tests/RecordingPageEvents.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslServer>
#include <QtNetwork/QTcpServer>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineCertificateError>
#include <QtWebEngineCore/QWebEngineHistory>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include <signal.h>

namespace qiv::test {

// Stands in for the desktop: records every address the engine hands over.
class DesktopRecorder final : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

using ::testing::ElementsAre;

// Runs the real engine on pages of a loopback server. The watchdog sleeps on
// a manual clock that never moves: loads here start well within its time.
class WebTabPageEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* scheme : {"mailto", "tel", "http", "https", "data"})
            QDesktopServices::setUrlHandler(scheme, &desktop, "open");
        factory = std::make_unique<WebEnginePageFactory>(
            BrowserScope::Incognito, WebEngineStorageFolders{},
            [clock = manual] { return secondsFromDuration(clock->uptime()); }, manual, WebEnginePageFactory::Start::Now,
            heapRelease);
        page = makePage(events);
    }
    void TearDown() override {
        for (const char* scheme : {"mailto", "tel", "http", "https", "data"}) QDesktopServices::unsetUrlHandler(scheme);
        // Nothing reached the desktop, in any test.
        EXPECT_TRUE(desktop.opened.empty()) << desktop.opened.front().toString().toStdString();
        second.reset();
        page.reset();
        factory.reset();
    }

    std::unique_ptr<WebTabPage> makePage(RecordingPageEvents& receiver) {
        auto made = factory->makePage("tab-1", receiver.link());
        std::unique_ptr<WebTabPage> tab(static_cast<WebTabPage*>(made.release()));
        tab->view()->resize(640, 400);
        tab->view()->show();
        return tab;
    }

    static bool waitForLine(const RecordingPageEvents& receiver, const std::string& prefix, int ms = patienceMs) {
        return test::waitOnEvents([&] { return !receiver.linesStarting(prefix).empty(); }, ms);
    }
    // Loaded and idle again after a commit.
    static bool waitForLoaded(const RecordingPageEvents& receiver, int ms = patienceMs) {
        return test::waitOnEvents(
            [&] {
                return !receiver.linesStarting("commit").empty() && !receiver.updates.empty() &&
                       !receiver.updates.back().isLoading;
            },
            ms);
    }

    std::string url(const char* path) const { return server.url(path).toString().toStdString(); }

    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    // A heap that always holds enough free to be worth releasing.
    int heapReleases = 0;
    std::shared_ptr<HeapRelease> heapRelease =
        std::make_shared<HeapRelease>(*manual, *manual,
                                      HeapRelease::Heap{.freeBytes = [] { return HeapRelease::defaultThreshold; },
                                                        .release = [this] { ++heapReleases; }});
    DesktopRecorder desktop;
    LocalHTTPServer server;
    std::unique_ptr<WebEnginePageFactory> factory;
    RecordingPageEvents events;
    std::unique_ptr<WebTabPage> page;
    std::unique_ptr<WebTabPage> second;
};

TEST_F(WebTabPageEndToEnd, ALoadReportsItsStartThenItsCommitThenItsFinish) {
    server.on("GET", "/first", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>第一页</title></head><body style='background:#e8f0ff'>"
            "<h1>你好，世界</h1><p>本地服务器上的一页。</p></body></html>");
    });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));

    EXPECT_EQ(events.lines.front(), "update loading");
    EXPECT_THAT(events.reports(), ElementsAre("commit " + url("/first")));
    const auto commit = std::find(events.lines.begin(), events.lines.end(), "commit " + url("/first"));
    // Still loading up to the commit; idle, complete and titled after it.
    EXPECT_TRUE(std::all_of(events.lines.begin(), commit, [](const auto& l) { return l == "update loading"; }));
    EXPECT_EQ(events.updates.back(), (BrowserPageUpdate{"第一页", 1.0, false, false, false}));

    // The page's own background, not a blank view, once the engine has painted.
    const QColor background(0xe8, 0xf0, 0xff);
    showAndGrab(*page->view(), QStringLiteral("web-tab-page-loaded"));
    EXPECT_TRUE(test::waitOnEvents([&] { return page->view()->grab().toImage().pixelColor(600, 380) == background; },
                                   patienceMs));
    const QImage shot = showAndGrab(*page->view(), QStringLiteral("web-tab-page-loaded"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(600, 380), background);
}

// A 404 or 500 answer with a body is the site's own page: it commits, gets
// the helper and is shown, with no error of ours over it.
TEST_F(WebTabPageEndToEnd, ASitesOwnErrorStatusPageIsCommittedAndShown) {
    struct Case {
        const char* path;
        int status;
        QColor background;
    };
    const Case cases[] = {{"/missing", 404, QColor(0xff, 0xe0, 0xc0)}, {"/broken", 500, QColor(0xd0, 0xf0, 0xd0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.on("GET", c.path, [c](const ReceivedRequest&) {
            auto reply = htmlReply("<html><head><title>站点自己的 " + std::to_string(c.status) +
                                   "</title></head><body style='background:" + c.background.name().toStdString() +
                                   "'><h1>找不到这一页</h1></body></html>");
            reply.status = c.status;
            return reply;
        });
        events.lines.clear();
        events.updates.clear();
        page->load(server.url(c.path));
        ASSERT_TRUE(waitForLoaded(events));

        EXPECT_THAT(events.reports(), ElementsAre("commit " + url(c.path)));
        EXPECT_TRUE(events.errors.empty());
        EXPECT_EQ(events.updates.back().title, "站点自己的 " + std::to_string(c.status));
        // The finished document got the resource helper.
        EXPECT_TRUE(page->resourceNonce().has_value());
        EXPECT_TRUE(test::waitOnEvents(
            [&] { return page->view()->grab().toImage().pixelColor(600, 380) == c.background; }, patienceMs));
        const QImage shot = showAndGrab(*page->view(), QStringLiteral("web-tab-page-site-status-%1").arg(c.status));
        EXPECT_EQ(shot.pixelColor(600, 380), c.background);
    }
}

TEST_F(WebTabPageEndToEnd, ARefusedPortEndsTheUserNavigationAndReportsTheConnectionText) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl target(QStringLiteral("http://127.0.0.1:%1/nothing").arg(closed.serverPort()));
    closed.close();

    page->load(target);
    ASSERT_TRUE(waitForLine(events, "fail"));

    const std::string address = target.toString().toStdString();
    EXPECT_THAT(events.reports(), ElementsAre("end failed " + address, "fail 无法连接到该网站的服务器 " + address));
    const auto fail = std::find(events.lines.begin(), events.lines.end(), "fail 无法连接到该网站的服务器 " + address);
    EXPECT_EQ(*(fail - 1), "update idle");
}

// A TLS server on the loopback whose certificate nobody trusts: made for the
// test by openssl, as a user's self-signed server would be.
class UntrustedTLSServer {
public:
    UntrustedTLSServer() {
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
             QStringLiteral("-keyout"), folder_.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
             folder_.filePath(QStringLiteral("cert.pem"))});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(QSslCertificate::fromPath(folder_.filePath(QStringLiteral("cert.pem"))));
        QFile key(folder_.filePath(QStringLiteral("key.pem")));
        if (!key.open(QIODevice::ReadOnly)) return;
        configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
        server_.setSslConfiguration(configuration);
        // A refused certificate never gets past the handshake.
        QObject::connect(&server_, &QSslServer::startedEncryptionHandshake, [this](QSslSocket*) { ++handshakes_; });
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { answerPending(); });
        listening_ = server_.listen(QHostAddress::LocalHost);
    }

    // Answers every request with this page, once a client accepted the certificate.
    void serve(std::string html) { page_ = std::move(html); }

    bool listening() const { return listening_; }
    int handshakes() const { return handshakes_; }
    QUrl url(const char* path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }

private:
    void answerPending() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto head = std::make_shared<QByteArray>();
            const auto answer = [this, socket, head] {
                head->append(socket->readAll());
                if (!head->contains("\r\n\r\n")) return;
                head->clear();
                const QByteArray body = QByteArray::fromStdString(page_);
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                    "Content-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
                socket->disconnectFromHost();
            };
            QObject::connect(socket, &QIODevice::readyRead, socket, answer);
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            answer();
        }
    }

    QTemporaryDir folder_;
    QSslServer server_;
    std::string page_;
    bool listening_ = false;
    int handshakes_ = 0;
};

TEST_F(WebTabPageEndToEnd, AnUntrustedCertificateShowsTheCertificateErrorAndNothingLoads) {
    UntrustedTLSServer tls;
    ASSERT_TRUE(tls.listening()) << "openssl or the TLS server failed";
    const QUrl target = tls.url("/secret");

    page->load(target);
    ASSERT_TRUE(waitForLine(events, "fail"));

    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors.front(), BrowserPageError::certificate(target));
    // The engine reached the server but never committed its page.
    EXPECT_GE(tls.handshakes(), 1);
    EXPECT_TRUE(events.linesStarting("commit").empty());
}

TEST_F(WebTabPageEndToEnd, AScriptReachesNoOtherApplicationAndNoDataAddress) {
    server.on("GET", "/scripted", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body><script>"
            "location.href = 'mailto:someone@example.com';"
            "setTimeout(() => { location.href = 'data:text/html,<p>x</p>';"
            "  setTimeout(() => { window.open('mailto:other@example.com');"
            "    setTimeout(() => { document.title = 'done'; }, 300); }, 300); }, 300);"
            "</script></body></html>");
    });
    page->load(server.url("/scripted"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.updates.empty() && events.updates.back().title == "done"; },
                                   patienceMs));

    // No external open was even asked for without a gesture, and the page stayed.
    EXPECT_THAT(events.reports(), ElementsAre("commit " + url("/scripted")));
    EXPECT_EQ(page->enginePage()->url(), server.url("/scripted"));
}

TEST_F(WebTabPageEndToEnd, AClickedMailLinkIsReportedForTheUserAndNotOpened) {
    server.on("GET", "/links", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body style='margin:0'>"
            "<a href='mailto:someone@example.com' style='display:block;height:150px'>写信</a>"
            "<a href='/second' style='display:block;height:150px'>下一页</a>"
            "<button onclick=\"window.open('/third')\" style='display:block;height:80px;width:100%'>"
            "新窗口</button></body></html>");
    });
    page->load(server.url("/links"));
    ASSERT_TRUE(waitForLoaded(events));
    QWidget* input = test::inputOnceThePageHearsIt(*page->enginePage(), *page->view());
    ASSERT_NE(input, nullptr);

    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(waitForLine(events, "external"));
    // Ctrl-click on a web link asks for a background tab; this page stays.
    QTest::mouseClick(input, Qt::LeftButton, Qt::ControlModifier, QPoint(60, 220));
    ASSERT_TRUE(waitForLine(events, "new-tab"));
    // A window a click opens by script becomes a tab in front; no window appears.
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 340));
    ASSERT_TRUE(test::waitOnEvents([&] { return events.linesStarting("new-tab").size() == 2; }, patienceMs));

    EXPECT_THAT(events.reports(),
                ElementsAre("commit " + url("/links"), "external mailto:someone@example.com",
                            "new-tab background " + url("/second"), "new-tab foreground " + url("/third")));
    EXPECT_EQ(page->enginePage()->url(), server.url("/links"));
}

// Ctrl or the middle button opens a link in a new tab, in the background
// unless Shift is held too; a plain click stays in the page.
TEST_F(WebTabPageEndToEnd, ModifiersAndButtonsChooseABackgroundOrForegroundTab) {
    server.on("GET", "/link", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body style='margin:0'>"
            "<a href='/next' style='display:block;height:300px'>下一页</a></body></html>");
    });
    server.on("GET", "/next", [](const ReceivedRequest&) { return htmlReply("<html><body>二</body></html>"); });
    page->load(server.url("/link"));
    ASSERT_TRUE(waitForLoaded(events));
    QWidget* input = test::inputOnceThePageHearsIt(*page->enginePage(), *page->view());
    ASSERT_NE(input, nullptr);

    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::ControlModifier, "new-tab background "},
        {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, "new-tab foreground "},
        {Qt::MiddleButton, {}, "new-tab background "},
        {Qt::MiddleButton, Qt::ShiftModifier, "new-tab foreground "},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        QTest::mouseClick(input, c.button, c.modifiers, QPoint(60, 60));
        ASSERT_TRUE(test::waitOnEvents([&] { return events.linesStarting("new-tab").size() == count + 1; }, patienceMs))
            << c.expected;
        EXPECT_EQ(events.linesStarting("new-tab").back(), c.expected + url("/next"));
        ++count;
    }
    EXPECT_EQ(page->enginePage()->url(), server.url("/link"));

    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(60, 60));
    ASSERT_TRUE(waitForLine(events, "commit " + url("/next")));
    EXPECT_EQ(events.linesStarting("new-tab").size(), count);
}

// A muted video plays unheard: the page finds it on its 5 s poll, on the
// page's clock, and loses it again at the next poll after it stops.
// A page that renames itself in a loop: the changes of one event-loop turn
// make one report, of the latest title, not one report each.
TEST_F(WebTabPageEndToEnd, ABurstOfTitleChangesMakesOneReportOfTheLast) {
    server.on("GET", "/first", [](const ReceivedRequest&) {
        return htmlReply("<html><head><title>第一页</title></head><body></body></html>");
    });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));
    const auto burstReports = [&] {
        return std::count_if(events.updates.begin(), events.updates.end(),
                             [](const BrowserPageUpdate& update) { return update.title.rfind("burst ", 0) == 0; });
    };
    const std::string long4000(4000, 'x');
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto before = burstReports();
        for (int i = 1; i <= 500; ++i) {
            Q_EMIT page->enginePage()->titleChanged(
                QString::fromStdString("burst " + std::to_string(round) + " " + std::to_string(i) + " " + long4000));
        }
        EXPECT_EQ(burstReports(), before) << "nothing within the turn";
        ASSERT_TRUE(test::waitOnEvents([&] { return burstReports() > before; }, patienceMs));
        QTest::qWait(50);
        EXPECT_EQ(burstReports(), before + 1);
        EXPECT_EQ(events.updates.back().title, "burst " + std::to_string(round) + " 500 " + long4000);
    }
}

// A page that renames itself in a loop leaves the engine's freed messages in
// the allocator's arenas: once its titles have stopped for the quiet time,
// the heap is released, once.
TEST_F(WebTabPageEndToEnd, ATitleFloodReleasesTheHeapOnceItsTitlesStop) {
    using namespace std::chrono_literals;
    server.on("GET", "/flood", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><head><title>flood</title></head><body><script>"
            "const pad = ' ' + 'x'.repeat(500);"
            "for (let i = 0; i < 200; ++i) document.title = 'flood ' + i + pad;"
            "document.title = 'done';</script></body></html>");
    });
    page->load(server.url("/flood"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.updates.empty() && events.updates.back().title == "done"; },
                                   patienceMs));
    EXPECT_EQ(heapReleases, 0) << "not while the titles come";
    manual->advance(HeapRelease::defaultQuiet - 1ms);
    EXPECT_EQ(heapReleases, 0);
    // One more title puts it off by the whole quiet time.
    Q_EMIT page->enginePage()->titleChanged(QStringLiteral("late"));
    manual->advance(1ms);
    EXPECT_EQ(heapReleases, 0);
    manual->advance(HeapRelease::defaultQuiet - 2ms);
    EXPECT_EQ(heapReleases, 0);
    manual->advance(1ms);
    EXPECT_EQ(heapReleases, 1);
    manual->advance(HeapRelease::defaultQuiet);
    EXPECT_EQ(heapReleases, 1) << "once per flood";
}

TEST_F(WebTabPageEndToEnd, APlayingVideoIsFoundByThePollOnThePagesClock) {
    server.on("GET", "/video", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body><video muted playsinline width='64' height='64'></video><script>"
            "const c = document.createElement('canvas'); c.width = c.height = 64;"
            "const g = c.getContext('2d');"
            "setInterval(() => { g.fillStyle = '#' + Math.floor(Math.random() * 4095).toString(16);"
            "  g.fillRect(0, 0, 64, 64); }, 50);"
            "const v = document.querySelector('video'); v.srcObject = c.captureStream(20);"
            "v.addEventListener('playing', () => { document.title = 'playing'; });"
            "v.play();"
            "</script></body></html>");
    });
    page->load(server.url("/video"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.updates.empty() && events.updates.back().title == "playing"; },
                                   patienceMs));
    // Silent, and not yet polled.
    EXPECT_FALSE(page->enginePage()->recentlyAudible());
    EXPECT_FALSE(page->isMediaActive());

    manual->advance(std::chrono::milliseconds(4900));
    QTest::qWait(300);
    EXPECT_FALSE(page->isMediaActive());
    manual->advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(test::waitOnEvents([&] { return page->isMediaActive(); }, patienceMs));

    // Paused in the page before the next poll can ask.
    const auto paused = std::make_shared<bool>(false);
    page->enginePage()->runJavaScript(QStringLiteral("document.querySelector('video').pause(); 0"),
                                      [paused](const QVariant&) { *paused = true; });
    ASSERT_TRUE(test::waitOnEvents([&] { return *paused; }, patienceMs));
    QTest::qWait(300);
    // Still the last poll's answer until the next one.
    EXPECT_TRUE(page->isMediaActive());
    manual->advance(std::chrono::seconds(5));
    EXPECT_TRUE(test::waitOnEvents([&] { return !page->isMediaActive(); }, patienceMs));
}

TEST_F(WebTabPageEndToEnd, TheInteractionStateBringsBackTheHistory) {
    for (const char* path : {"/first", "/second"})
        server.on("GET", path, [path](const ReceivedRequest&) {
            return htmlReply(std::string("<html><head><title>") + path + "</title></head><body></body></html>");
        });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));
    events.lines.clear();
    page->load(server.url("/second"));
    ASSERT_TRUE(waitForLoaded(events));
    const auto state = page->saveInteractionState();
    ASSERT_TRUE(state);

    RecordingPageEvents restoredEvents;
    second = makePage(restoredEvents);
    EXPECT_FALSE(second->restoreInteractionState(BrowserPageInteractionState(QString("/second"))));
    EXPECT_FALSE(second->restoreInteractionState(BrowserPageInteractionState(QByteArray("QIVH-not-a-history"))));
    ASSERT_TRUE(second->restoreInteractionState(*state));
    ASSERT_TRUE(waitForLoaded(restoredEvents));

    EXPECT_THAT(restoredEvents.reports(), ElementsAre("commit " + url("/second")));
    EXPECT_TRUE(restoredEvents.updates.back().canGoBack);
    const auto back = second->enginePage()->history()->backItems(5);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.front().url(), server.url("/first"));
}

// The page's alert and prompt boxes name the site in Chinese and show what
// the page wrote as text, never as markup.
TEST_F(WebTabPageEndToEnd, APagesBoxesNameTheSiteAndShowItsWordsAsText) {
    server.on("GET", "/boxes", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body><script>"
            "setTimeout(() => { alert('<img src=\"/missing.png\"><b>注意</b>');"
            "  const answer = prompt('<i>名字？</i>', '默认');"
            "  document.title = 'answer:' + answer; }, 100);"
            "</script></body></html>");
    });
    std::vector<std::pair<QString, QString>> seen;  // title, text
    int grabs = 0;
    QTimer driver;
    // Each box is in the page's own view, over the page.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (auto* box : page->view()->findChildren<WebPageDialog*>()) {
            if (!box->isVisible() || box->isAnswered()) continue;
            EXPECT_EQ(box->titleLabel()->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->messageLabel()->textFormat(), Qt::PlainText);
            seen.emplace_back(box->titleLabel()->text(), box->messageLabel()->text());
            showAndGrab(*page->view(), QStringLiteral("web-tab-page-script-box-%1").arg(++grabs));
            if (auto* field = box->field()) {
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("xiaoming"));
            }
            QTest::mouseClick(box->acceptButton(), Qt::LeftButton);
        }
    });
    driver.start(20);
    page->load(server.url("/boxes"));
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return !events.updates.empty() && events.updates.back().title.starts_with("answer:"); }, patienceMs));
    driver.stop();
    const QString site = QStringLiteral("127.0.0.1:%1").arg(server.url("/").port());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, QStringLiteral("来自 %1 的提示").arg(site));
    EXPECT_EQ(seen[0].second, QStringLiteral("<img src=\"/missing.png\"><b>注意</b>"));
    EXPECT_EQ(seen[1].first, QStringLiteral("来自 %1 的输入请求").arg(site));
    EXPECT_EQ(seen[1].second, QStringLiteral("<i>名字？</i>"));
    EXPECT_EQ(events.updates.back().title, "answer:xiaoming");
}

// A page that is not on screen (a tab in the background) has nobody to answer
// its boxes, and a box would hold every page: each is answered at once, as
// cancelled, and none is shown.
TEST_F(WebTabPageEndToEnd, APageOffScreenHasItsBoxesAnsweredAtOnce) {
    server.on("GET", "/boxes", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body><script>"
            "setTimeout(() => { alert('一'); const answers = [confirm('二'), prompt('三', '默认')];"
            "  document.title = 'answer:' + answers.map(String).join('|'); }, 100);"
            "</script></body></html>");
    });
    page->view()->hide();
    int shown = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { shown += int(page->view()->findChildren<WebPageDialog*>().size()); });
    watch.start(5);
    page->load(server.url("/boxes"));
    ASSERT_TRUE(test::waitOnEvents(
        [&] { return !events.updates.empty() && events.updates.back().title.starts_with("answer:"); }, patienceMs));
    EXPECT_EQ(events.updates.back().title, "answer:false|null");
    EXPECT_EQ(shown, 0);
}

TEST_F(WebTabPageEndToEnd, AKilledRendererIsReportedAndTheApplicationLives) {
    server.on("GET", "/first", [](const ReceivedRequest&) { return htmlReply("<html><body>一</body></html>"); });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));
    const qint64 renderer = page->enginePage()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    ASSERT_TRUE(waitForLine(events, "terminated"));
    EXPECT_THAT(events.reports(), ElementsAre("commit " + url("/first"), "terminated"));
}

// The print dialog is open while the renderer dies and the session drops the
// page: the dialog goes with the page's view and the application lives on.
TEST_F(WebTabPageEndToEnd, ARendererCrashUnderTheOpenPrintDialogTakesTheDialogAlong) {
    server.on("GET", "/first", [](const ReceivedRequest&) { return htmlReply("<html><body>一</body></html>"); });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));
    const qint64 renderer = page->enginePage()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    // Driven by a timer, so that a dialog run in a loop of its own meets the
    // same events: the renderer is killed once the dialog shows, and the page
    // is dropped as the session drops it when it hears of the crash.
    QPointer<QPrintDialog> dialog;
    bool killed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!dialog && page) dialog = page->view()->findChild<QPrintDialog*>();
        if (!killed && dialog && dialog->isVisible()) {
            showAndGrab(*dialog, QStringLiteral("web-tab-page-print-dialog"));
            killed = ::kill(static_cast<pid_t>(renderer), SIGKILL) == 0;
        }
        if (page && !events.linesStarting("terminated").empty()) {
            page->tearDown();
            page.reset();
        }
    });
    driver.start(20);
    page->printPage();
    ASSERT_TRUE(test::waitOnEvents([&] { return !page; }, patienceMs));
    driver.stop();

    EXPECT_TRUE(killed);
    EXPECT_TRUE(test::waitOnEvents([&] { return dialog.isNull(); }, patienceMs));
    EXPECT_THAT(events.reports(), ElementsAre("commit " + url("/first"), "terminated"));
}

// The print dialog on screen over the page's view; an answered one may still
// wait for its deletion.
QPrintDialog* shownWebTabPagePrintDialog(QWidget* view) {
    for (auto* dialog : view->findChildren<QPrintDialog*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

// Chooses a PDF file as the printer, as a user would in the dialog.
void printWebTabPageToFile(QPrintDialog& dialog, const QString& file) {
    dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog.printer()->setOutputFileName(file);
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) field->setText(file);
}

// The user's yes prints the page that lives; after its renderer died nothing
// is printed.
TEST_F(WebTabPageEndToEnd, ThePrintDialogsYesPrintsOnlyAPageThatStillLives) {
    server.on("GET", "/first",
              [](const ReceivedRequest&) { return htmlReply("<html><body><h1>打印这一页</h1></body></html>"); });
    page->load(server.url("/first"));
    ASSERT_TRUE(waitForLoaded(events));
    QTemporaryDir folder;
    const auto printTo = [&](const QString& name) {
        const auto before = page->view()->findChildren<QPrintDialog*>().size();
        page->printPage();
        auto* dialog = shownWebTabPagePrintDialog(page->view());
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return QString();
        // Asked once at a time.
        page->printPage();
        EXPECT_EQ(page->view()->findChildren<QPrintDialog*>().size(), before + 1);
        const QString file = folder.filePath(name);
        printWebTabPageToFile(*dialog, file);
        dialog->accept();
        return file;
    };

    QSignalSpy finished(page->view(), SIGNAL(printFinished(bool)));
    const QString alive = printTo(QStringLiteral("alive.pdf"));
    ASSERT_TRUE(finished.wait(patienceMs));
    EXPECT_TRUE(finished.front().front().toBool());
    EXPECT_GT(QFileInfo(alive).size(), 0);

    const qint64 renderer = page->enginePage()->renderProcessPid();
    page->printPage();
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    ASSERT_TRUE(waitForLine(events, "terminated"));
    auto* dialog = shownWebTabPagePrintDialog(page->view());
    ASSERT_NE(dialog, nullptr);
    const QString dead = folder.filePath(QStringLiteral("dead.pdf"));
    printWebTabPageToFile(*dialog, dead);
    dialog->accept();
    // As long as the live page took to print.
    EXPECT_FALSE(finished.wait(1500));
    EXPECT_FALSE(QFileInfo::exists(dead));
}

// Pages of one incognito factory share their cookies; another factory's do
// not see them, and a cookie from a third-party frame is refused.
TEST_F(WebTabPageEndToEnd, IncognitoCookiesStayWithinTheirFactoryAndFirstParty) {
    server.on("GET", "/set", [](const ReceivedRequest& request) {
        auto reply = htmlReply("<html><body>set</body></html>");
        reply.headers.emplace_back("Set-Cookie", request.query + "; Path=/");
        return reply;
    });
    server.on("GET", "/read", [](const ReceivedRequest& request) {
        return htmlReply("<html><head><title>" + request.header("Cookie").value_or("none") + "</title></head></html>");
    });
    const QUrl other = QUrl(QStringLiteral("http://localhost:%1").arg(server.port()));
    server.on("GET", "/embed", [other](const ReceivedRequest&) {
        return htmlReply("<html><body><iframe src='" + other.toString().toStdString() +
                         "/set?third=1'></iframe></body></html>");
    });
    const auto titleOf = [&](WebTabPage& tab, RecordingPageEvents& receiver, const QUrl& address) {
        receiver.lines.clear();
        receiver.updates.clear();
        tab.load(address);
        EXPECT_TRUE(waitForLoaded(receiver));
        return receiver.updates.back().title;
    };

    titleOf(*page, events, server.url("/set?first=1"));
    titleOf(*page, events, server.url("/embed"));
    RecordingPageEvents sameEvents;
    second = makePage(sameEvents);
    EXPECT_EQ(titleOf(*second, sameEvents, server.url("/read")), "first=1");
    // The frame did ask for its cookie; the filter kept it out.
    const auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.query == "third=1"; }));
    EXPECT_EQ(titleOf(*second, sameEvents, QUrl(other.toString() + "/read")), "none");

    WebEnginePageFactory otherWindow(
        BrowserScope::Incognito, WebEngineStorageFolders{},
        [clock = manual] { return secondsFromDuration(clock->uptime()); }, manual);
    RecordingPageEvents otherEvents;
    auto made = otherWindow.makePage("tab-2", otherEvents.link());
    auto* otherPage = static_cast<WebTabPage*>(made.get());
    otherPage->view()->show();
    EXPECT_EQ(titleOf(*otherPage, otherEvents, server.url("/read")), "none");
    EXPECT_NE(otherWindow.dataStore(), factory->dataStore());
    EXPECT_TRUE(otherWindow.dataStore()->isOffTheRecord());
}

TEST_F(WebTabPageEndToEnd, AReleasedIncognitoStoreTakesItsPagesAndANewPageGetsAFreshOne) {
    server.on("GET", "/set", [](const ReceivedRequest&) {
        auto reply = htmlReply("<html><body>set</body></html>");
        reply.headers.emplace_back("Set-Cookie", "kept=1; Path=/");
        return reply;
    });
    server.on("GET", "/read", [](const ReceivedRequest& request) {
        return htmlReply("<html><head><title>" + request.header("Cookie").value_or("none") + "</title></head></html>");
    });
    page->load(server.url("/set"));
    ASSERT_TRUE(waitForLoaded(events));

    qiv::test::runTask(factory->releaseDataStore());
    EXPECT_EQ(factory->dataStore(), nullptr);
    // The page lost its engine page with the profile; it stays safe to use.
    EXPECT_EQ(page->enginePage(), nullptr);
    page->load(server.url("/read"));
    EXPECT_THAT(events.reports(), ElementsAre("commit " + url("/set"), "end abandoned"));

    RecordingPageEvents freshEvents;
    second = makePage(freshEvents);
    ASSERT_NE(factory->dataStore(), nullptr);
    second->load(server.url("/read"));
    ASSERT_TRUE(waitForLoaded(freshEvents));
    EXPECT_EQ(freshEvents.updates.back().title, "none");
}

TEST_F(WebTabPageEndToEnd, FindZoomAndTranslationTextWorkOnTheLoadedPage) {
    // 7000 characters, the first a character outside the Basic Multilingual
    // Plane, which counts as one; a form value that must not be read.
    const std::string text = "\xF0\x9F\x98\x80" + std::string(6999, 'a');
    server.on("GET", "/text", [text](const ReceivedRequest&) {
        return htmlReply("<html><body><p>" + text + "</p><p>你好</p><input value='秘密'></body></html>");
    });
    page->load(server.url("/text"));
    ASSERT_TRUE(waitForLoaded(events));

    EXPECT_TRUE(runTask(page->find(QStringLiteral("你好"), false)));
    EXPECT_FALSE(runTask(page->find(QStringLiteral("不存在的字"), true)));
    page->setZoom(1.5);
    EXPECT_DOUBLE_EQ(page->zoom(), 1.5);

    const QString read = runTask(page->translationText());
    EXPECT_EQ(read.size(), 6001);  // 5999 letters and one surrogate pair
    EXPECT_TRUE(
        read.startsWith(QString::fromUtf8("\xF0\x9F\x98\x80"
                                          "aaa")));
    EXPECT_FALSE(read.contains(QStringLiteral("秘密")));
}

TEST_F(WebTabPageEndToEnd, AReloadSendsTheFormAgainOnlyAfterTheUserSaysYes) {
    std::atomic<int> posts = 0;
    server.on("GET", "/form", [](const ReceivedRequest&) {
        return htmlReply(
            "<html><body><form method='post' action='/result'><input name='q' value='1'></form>"
            "<script>document.forms[0].submit()</script></body></html>");
    });
    server.on("POST", "/result", [&posts](const ReceivedRequest&) {
        ++posts;
        return htmlReply("<html><head><title>结果</title></head><body>已提交</body></html>");
    });
    page->load(server.url("/form"));
    ASSERT_TRUE(waitForLine(events, "commit " + url("/result")));
    ASSERT_TRUE(waitForLoaded(events));
    ASSERT_EQ(posts, 1);

    page->reload();
    ASSERT_TRUE(waitForLine(events, "form"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.updates.back().isLoading; }, patienceMs));
    EXPECT_EQ(posts, 1);
    EXPECT_THAT(events.reports(),
                ElementsAre("commit " + url("/form"), "commit " + url("/result"), "form resubmission"));

    page->performFormAction(BrowserFormAction::confirmPending());
    ASSERT_TRUE(test::waitOnEvents([&] { return posts == 2; }, patienceMs));
}

// A form sent from a secure page to a plain http address waits for the
// user's yes; then it goes as the page sent it (POST, every field, the
// pressed button), never as a GET of its address. A form that cannot go so
// is not sent at all, and the user is told.
class WebTabPageInsecureForm : public WebTabPageEndToEnd {
protected:
    void SetUp() override {
        WebTabPageEndToEnd::SetUp();
        ASSERT_TRUE(tls.listening()) << "openssl or the TLS server failed";
        // The test's own certificate, taken as a user's trusted one would be.
        QObject::connect(page->enginePage(), &QWebEnginePage::certificateError, page->enginePage(),
                         [](const QWebEngineCertificateError& error) {
                             QWebEngineCertificateError accepted = error;
                             accepted.acceptCertificate();
                         });
        server.onAnyRequest([](const ReceivedRequest&) {
            return htmlReply("<html><head><title>结果</title></head><body>已收到</body></html>");
        });
    }
    // The secure page, which sends its form as soon as it has loaded.
    void loadSecurePage(const std::string& body) {
        tls.serve("<html><head><meta charset='utf-8'><title>安全页</title></head><body>" + body + "</body></html>");
        page->load(tls.url("/form"));
    }
    std::string action() const { return url("/result"); }

    UntrustedTLSServer tls;
};

TEST_F(WebTabPageInsecureForm, TheYesSendsThePostedFormAsThePageSentIt) {
    loadSecurePage("<form method='post' action='" + action() +
                   "'><input name='q' value='你好 世界'><button name='go' value='yes'>发送</button>"
                   "<input type='hidden' name='n' value='2'></form>"
                   "<script>addEventListener('load', () => document.querySelector('button').click())</script>");
    ASSERT_TRUE(waitForLine(events, "form insecure"));
    // Held back: nothing reached the plain address.
    EXPECT_EQ(server.requestCount(), 0u);

    page->performFormAction(BrowserFormAction::confirmPending());
    ASSERT_TRUE(waitForLine(events, "commit " + action()));
    ASSERT_TRUE(waitForLoaded(events));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().method, "POST");
    EXPECT_EQ(requests.front().header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests.front().body, "q=%E4%BD%A0%E5%A5%BD+%E4%B8%96%E7%95%8C&go=yes&n=2");
    EXPECT_THAT(events.reports(), ElementsAre("commit " + tls.url("/form").toString().toStdString(), "form insecure",
                                              "commit " + action()));
    EXPECT_EQ(events.updates.back().title, "结果");
}

TEST_F(WebTabPageInsecureForm, AFormThatCannotGoAsSentIsNotSentAndTheUserIsTold) {
    // Sent by an image button: the point clicked, part of the form, is not known again.
    loadSecurePage("<form method='post' action='" + action() +
                   "'><input name='q' value='1'><input type='image' name='map' alt='地图'></form>"
                   "<script>addEventListener('load', () => document.querySelector('[name=map]').click())</script>");
    ASSERT_TRUE(waitForLine(events, "form insecure"));

    page->performFormAction(BrowserFormAction::confirmPending());
    ASSERT_TRUE(waitForLine(events, "form not sent"));
    QTest::qWait(300);
    // No POST, and no GET of the address in its place.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(page->enginePage()->url(), tls.url("/form"));
}

TEST(WebEnginePageFactoryTest, TheNormalScopeKeepsOneNamedProfileInTheGivenFolders) {
    TemporaryFolder folder;
    const QString root = QString::fromStdString(folder.path().string());
    const WebEngineStorageFolders folders{root + QStringLiteral("/data"), root + QStringLiteral("/cache")};
    WebEnginePageFactory factory(BrowserScope::Normal, folders);
    ASSERT_NE(factory.dataStore(), nullptr);
    EXPECT_FALSE(factory.dataStore()->isOffTheRecord());
    EXPECT_EQ(factory.dataStore()->storageName(), QStringLiteral("qiv-browser"));
    EXPECT_EQ(factory.dataStore()->persistentStoragePath(), folders.data);
    EXPECT_EQ(factory.dataStore()->cachePath(), folders.cache);
    // Kept: the normal scope's data is the user's.
    qiv::test::runTask(factory.releaseDataStore());
    EXPECT_NE(factory.dataStore(), nullptr);
}

}  // namespace
}  // namespace qiv::test

#include "WebTabPageEndToEndTests.moc"
