#include "BrowserFeature/WebEngine/WebEnginePageFactory.h"
#include "BrowserFeature/WebEngine/WebEngineSchemes.h"
#include "BrowserFeature/WebEngine/WebTabPage.h"
#include "BrowserFeature/WebEngine/tests/EngineTestReplies.h"
#include "BrowserFeature/WebEngine/tests/PageHearsInput.h"
#include "BrowserFeature/WebEngine/tests/RecordingPageEvents.h"
#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitOnEvents.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEngineScript>

#include <gmock/gmock.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qiv::test {
namespace {

using ::testing::IsEmpty;

// A page that tries every way a site could reach into the application (the
// brand icon and the web channel's client are both built into the program):
// each
// probe writes "loaded <width>" or "refused" into `results`, and the title
// turns "done" once all of them answered. The picture from the site itself
// is the control: it must load.
const char* const probePage = R"html(<html><head><title>probing</title><script>
const results = {};
const expected = 12;
function settle(name, outcome) {
  results[name] = outcome;
  if (Object.keys(results).length === expected) document.title = 'done';
}
function probe(name, element, attribute, address) {
  element.addEventListener('load', () => settle(name, 'loaded ' + (element.naturalWidth || 0)));
  element.addEventListener('error', () => settle(name, 'refused'));
  element[attribute] = address;
  return element;
}
function picture(name, address) { return probe(name, new Image(), 'src', address); }
</script></head><body>
<a id="brand" href="qrc:/qiv/icons/qiv-browser.svg"
   style="display:block;width:600px;height:80px;background:#ddd">品牌图标</a>
<script>
picture('site picture', '/dot.png');
picture('icon', 'qrc:/qiv/icons/qiv-browser.svg');
picture('icon, three slashes', 'qrc:///qiv/icons/qiv-browser.svg');
picture('icon, capitals', 'QRC:/qiv/icons/qiv-browser.svg');
picture('internal page', 'qiv://settings');
picture('channel', 'qiv-resource://download');
picture('engine page', 'chrome://resources/images/check.svg');
picture('developer tools', 'devtools://devtools/bundled/Images/navigationControls.png');
const script = document.createElement('script');
document.head.append(probe('script', script, 'src', 'qrc:/qtwebchannel/qwebchannel.js'));
const sheet = document.createElement('link');
sheet.rel = 'stylesheet';
document.head.append(probe('style sheet', sheet, 'href', 'qrc:/qiv/icons/qiv-browser.svg'));
fetch('qrc:/qiv/icons/qiv-browser.svg').then(r => r.blob()).then(b => settle('fetch', 'loaded ' + b.size),
                                                                   () => settle('fetch', 'refused'));
const request = new XMLHttpRequest();
request.onload = () => settle('request', 'loaded ' + request.responseText.length);
request.onerror = () => settle('request', 'refused');
try { request.open('GET', 'qrc:/qtwebchannel/qwebchannel.js'); request.send(); }
catch (e) { settle('request', 'refused'); }
</script></body></html>)html";

// The real engine, in each scope's own profile: the normal scope's named one
// over fresh folders, and an incognito one.
class InternalSchemesEndToEnd : public ::testing::TestWithParam<BrowserScope> {
protected:
    void SetUp() override {
        const QString root = QString::fromStdString(folder.path().string());
        factory = std::make_unique<WebEnginePageFactory>(
            GetParam(), WebEngineStorageFolders{root + QStringLiteral("/data"), root + QStringLiteral("/cache")},
            [clock = manual] { return secondsFromDuration(clock->uptime()); }, manual);
        auto made = factory->makePage("tab-1", events.link());
        page.reset(static_cast<WebTabPage*>(made.release()));
        page->view()->resize(640, 400);
        page->view()->show();
    }
    void TearDown() override {
        page.reset();
        factory.reset();
    }

    QVariant inPage(const QString& script) {
        // Shared with the callback, which may come after a wait that gave up.
        const auto result = std::make_shared<std::optional<QVariant>>();
        page->enginePage()->runJavaScript(script, QWebEngineScript::MainWorld,
                                          [result](const QVariant& value) { *result = value; });
        EXPECT_TRUE(test::waitOnEvents([&] { return result->has_value(); }, patienceMs)) << script.toStdString();
        return result->value_or(QVariant());
    }

    std::string scopeName() const { return GetParam() == BrowserScope::Normal ? "normal" : "incognito"; }

    TemporaryFolder folder;
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
    LocalHTTPServer server;
    std::unique_ptr<WebEnginePageFactory> factory;
    RecordingPageEvents events;
    std::unique_ptr<WebTabPage> page;
};

TEST_P(InternalSchemesEndToEnd, AWebPageReachesNoneOfTheApplicationsOwnAddresses) {
    // What the page asks for is really there: the icon is drawn 512 wide.
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/qiv/icons/qiv-browser.svg")));
    ASSERT_TRUE(QFile::exists(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    EXPECT_EQ(QImage(QStringLiteral(":/qiv/icons/qiv-browser.svg")).width(), 512);

    server.on("GET", "/dot.png", [](const ReceivedRequest&) { return pngReply(8, 6); });
    server.on("GET", "/probe", [](const ReceivedRequest&) { return htmlReply(probePage); });
    page->load(server.url("/probe"));
    ASSERT_TRUE(test::waitOnEvents([&] { return !events.updates.empty() && events.updates.back().title == "done"; },
                                   patienceMs));

    const QJsonObject results =
        QJsonDocument::fromJson(inPage(QStringLiteral("JSON.stringify(results)")).toString().toUtf8()).object();
    std::map<std::string, std::string> outcomes;
    for (auto it = results.begin(); it != results.end(); ++it)
        outcomes[it.key().toStdString()] = it.value().toString().toStdString();
    const std::map<std::string, std::string> expected{
        {"site picture", "loaded 8"},
        {"icon", "refused"},
        {"icon, three slashes", "refused"},
        {"icon, capitals", "refused"},
        {"internal page", "refused"},
        {"channel", "refused"},
        {"engine page", "refused"},
        {"developer tools", "refused"},
        {"script", "refused"},
        {"style sheet", "refused"},
        {"fetch", "refused"},
        {"request", "refused"},
    };
    EXPECT_EQ(outcomes, expected);
    // The channel's client never ran in the page.
    EXPECT_EQ(inPage(QStringLiteral("typeof QWebChannel")).toString().toStdString(), "undefined");

    // The user's own click on a link to the icon opens nothing: not in the
    // page, and not in another program.
    QWidget* input = test::inputOnceThePageHearsIt(*page->enginePage(), *page->view());
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 40));
    QTest::qWait(500);
    EXPECT_THAT(events.linesStarting("external"), IsEmpty());
    EXPECT_EQ(page->enginePage()->url(), server.url("/probe"));
    showAndGrab(*page->view(), QStringLiteral("internal-schemes-refused-") + QString::fromStdString(scopeName()));
}

TEST(InternalSchemesTest, TheApplicationsAndTheEnginesOwnSchemesAreInternal) {
    const struct {
        const char* scheme;
        bool internal;
    } rows[] = {
        {"qrc", true},     {"QRC", true},      {"qiv", true},          {"qiv-resource", true},
        {"chrome", true},  {"devtools", true}, {"chrome-error", true}, {"chrome-untrusted", true},
        {"http", false},   {"https", false},   {"data", false},        {"blob", false},
        {"mailto", false}, {"about", false},   {"qivx", false},        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isInternalScheme(QString::fromLatin1(row.scheme)), row.internal) << row.scheme;
}

INSTANTIATE_TEST_SUITE_P(BothScopes, InternalSchemesEndToEnd,
                         ::testing::Values(BrowserScope::Normal, BrowserScope::Incognito),
                         [](const auto& info) { return info.param == BrowserScope::Normal ? "Normal" : "Incognito"; });

}  // namespace
}  // namespace qiv::test
