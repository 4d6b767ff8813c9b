#include "BrowserFeature/Rules/BrowserAddressDisplay.h"
#include "BrowserFeature/tests/BrowserSessionFixture.h"

namespace qiv {
namespace {

using Fixture = test::BrowserSessionFixture;

class BrowserSessionDisplayTests : public Fixture {};

std::string serverSearchURL(const char* query) {
    const BrowserConfiguration configuration(AppConfig::defaults(), 30, 4);
    return configuration.searchTemplate.url(query)->toString(QUrl::FullyEncoded).toStdString();
}

TEST_F(BrowserSessionDisplayTests, TitlesAndAddressTexts) {
    struct Case {
        const char* name;
        BrowserTabKind kind;
        std::optional<std::string> address;
        std::string storedTitle;
        std::optional<BrowserInternalPage> internalPage;
        std::string title;
        std::string display;
        std::string editing;
    };
    const std::vector<Case> cases{
        {"home page", BrowserTabKind::NewTab, std::nullopt, "", std::nullopt, "新标签页", "", ""},
        {"downloads page", BrowserTabKind::NewTab, std::nullopt, "", BrowserInternalPage::Downloads, "下载内容",
         "qiv://downloads", "qiv://downloads"},
        {"messy title", BrowserTabKind::Web, "https://a.example/x", "two\n\n   words\u202E", std::nullopt,
         "two words", "a.example", "https://a.example/x"},
        {"host with its port", BrowserTabKind::Web, "https://WWW.Example.COM:8443/x", "  ", std::nullopt,
         "example.com:8443", "example.com:8443", "https://www.example.com:8443/x"},
        {"host on the default port", BrowserTabKind::Web, "https://www.example.com:443/", "", std::nullopt,
         "example.com", "example.com", "https://www.example.com:443/"},
        {"long title", BrowserTabKind::Web, "https://a.example/", std::string(300, 'x'), std::nullopt,
         std::string(200, 'x'), "a.example", "https://a.example/"},
        {"search results", BrowserTabKind::SearchResults, serverSearchURL("two words"), "", std::nullopt,
         BrowserAddressDisplay::host(QUrl(QString::fromStdString(serverSearchURL("x")))), "two words", "two words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = make();
        std::optional<QUrl> address;
        if (c.address) address = QUrl(QString::fromStdString(*c.address));
        // Two tabs, so that even a blank one is stored and restored.
        seed(*session,
             {BrowserTab("T", BrowserScope::Normal, c.kind, address, c.storedTitle, false, 0, clock.now()),
              web("other", "https://other.example/")},
             "T");
        if (c.internalPage) session->openInternalPage(*c.internalPage);
        const auto tab = *session->activeTab();
        EXPECT_EQ(session->title(tab).toStdString(), c.title);
        EXPECT_EQ(session->addressDisplayText().toStdString(), c.display);
        EXPECT_EQ(session->addressEditingText().toStdString(), c.editing);
        // Nothing has committed yet.
        EXPECT_EQ(session->securityState(), BrowserSecurityState::None);
        EXPECT_FALSE(session->bookmarkableURL());
        EXPECT_FALSE(session->isActiveBookmarked());
        EXPECT_EQ(session->activeZoom(), 1.0);
    }
}

TEST_F(BrowserSessionDisplayTests, AWebTabWithoutAddressIsANewTabInEitherScope) {
    for (const auto scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        const auto session = make({.scope = scope});
        const BrowserTab tab("W", scope, BrowserTabKind::Web, std::nullopt, " ", false, 0, clock.now());
        EXPECT_EQ(session->title(tab), "新标签页");
    }
}

TEST_F(BrowserSessionDisplayTests, AnotherEngineNoLongerReadsTheQueryBack) {
    const auto session = make();
    const auto address = serverSearchURL("two words");
    seed(*session,
         {BrowserTab("T", BrowserScope::Normal, BrowserTabKind::SearchResults, QUrl(QString::fromStdString(address)),
                     "", false, 0, clock.now())},
         "T");
    ASSERT_EQ(session->addressDisplayText(), "two words");
    session->setPreferences({.engine = BrowserSearchEngineChoice::Sogou});
    EXPECT_EQ(session->addressDisplayText().toStdString(),
              BrowserAddressDisplay::host(QUrl(QString::fromStdString(address))));
    EXPECT_EQ(session->addressEditingText().toStdString(), address);
}

TEST_F(BrowserSessionDisplayTests, HomePageNeedsExactlyOneBlankNormalTab) {
    const auto session = make();
    EXPECT_TRUE(session->showsHomePage());
    seed(*session, {blank("A"), blank("B")}, "A");
    EXPECT_FALSE(session->showsHomePage());
}

TEST_F(BrowserSessionDisplayTests, LibraryChangesAreAnnounced) {
    const auto session = make();
    int changes = 0;
    QObject::connect(session.get(), &BrowserSession::changed, [&] { ++changes; });
    library.addBookmark(url("https://a.example/"), "A", clock.now());
    EXPECT_EQ(changes, 1);
    session->setVPNStatus(BrowserVPNStatus::unavailable());
    EXPECT_EQ(changes, 1) << "an equal value is no change";
    session->setVPNStatus({.phase = BrowserVPNStatus::Phase::Connected});
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace qiv
