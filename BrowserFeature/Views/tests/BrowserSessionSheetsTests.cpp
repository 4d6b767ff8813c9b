#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Sheets/BookmarkEditor.h"
#include "BrowserFeature/Views/Sheets/BrowserSettingsSheet.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/tests/BrowserSheetsFixture.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace qiv {
namespace {

using Kind = BrowserModal::Kind;

// The modal host over the sheets of the real session, which holds the
// download centre.
class BrowserSessionSheetsTests : public test::BrowserSheetsFixture {
public:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "Downloads");
        cleaner = std::make_unique<test::FakeBrowserWebsiteDataClearing>(true);
        center = std::make_unique<BrowserDownloadCenter>(&downloadStore, files, clock);
        session = std::make_unique<BrowserSession>(
            BrowserConfiguration(AppConfig::defaults(), 30, 4), library, nullptr, factory, clock, clock,
            [this] { return "ID" + std::to_string(++nextID); }, [](const QUrl&) { return true; },
            [](const QUrl&) { return std::optional<QString>(); }, BrowserSession::defaultSaveDelay,
            BrowserScope::Normal, cleaner.get(), &preferencesStore, center.get());
        session->setTranslation(&translation);
        sheets = &session->sheets();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        host = std::make_unique<BrowserModalHost>(*sheets, BrowserPalette::light(), window.get());
    }

    std::optional<Kind> shownKind() const {
        const auto modal = session->state().modal;
        return modal ? std::optional(modal->kind) : std::nullopt;
    }
};

TEST_F(BrowserSessionSheetsTests, TheSessionOpensEachSheetAndEveryWayOutClosesItThere) {
    show();
    EXPECT_FALSE(host->isVisible());

    session->sheets().presentSettings();
    auto* settings = content<BrowserSettingsSheet>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("session-sheets-settings")).isNull());
    // The settings' link hands over to the session's clear-data sheet in one step.
    int emptyMoments = 0;
    QObject::connect(sheets, &BrowserSheets::changed, [&] {
        if (!sheets->modal()) ++emptyMoments;
    });
    QTest::mouseClick(settings->clearDataLink(), Qt::LeftButton);
    turn();
    EXPECT_EQ(shownKind(), Kind::ClearData);
    EXPECT_EQ(emptyMoments, 0);
    ASSERT_NE(content<ClearDataSheet>(), nullptr);

    QTest::keyClick(window.get(), Qt::Key_Escape);
    turn();
    EXPECT_EQ(session->state().modal, std::nullopt);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(host->isVisible());
}

TEST_F(BrowserSessionSheetsTests, TheEditorsShowTheSessionsOwnErrorsAndASaveClosesThem) {
    show();
    ASSERT_TRUE(library.addBookmark(QUrl("https://a.example/"), "A", clock.now()));
    session->sheets().editBookmark(QUrl("https://a.example/"));
    auto* editor = content<BookmarkEditor>();
    ASSERT_NE(editor, nullptr);
    editor->addressField()->selectAll();
    QTest::keyClicks(editor->addressField(), "ftp://files");
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    turn();
    ASSERT_EQ(content<BookmarkEditor>(), editor);
    EXPECT_EQ(editor->errorLine()->text(), QStringLiteral("请输入有效的网址（http 或 https）"));
    EXPECT_TRUE(editor->errorLine()->isVisible());
    EXPECT_EQ(shownKind(), Kind::Bookmark);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("session-sheets-bookmark-error")).isNull());

    editor->addressField()->selectAll();
    QTest::keyClicks(editor->addressField(), "https://b.example/");
    QTest::keyClick(editor->addressField(), Qt::Key_Return);
    turn();
    EXPECT_EQ(session->state().modal, std::nullopt);
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(library.state().bookmarks().size(), 1u);
    EXPECT_EQ(library.state().bookmarks()[0].url, QUrl("https://b.example/"));

    // A shortcut moved onto another one's address: the library's refusal in the session's words.
    const auto defaults = session->state().configuration.defaultShortcuts;
    ASSERT_GE(defaults.size(), 2u);
    session->sheets().editShortcut(defaults[1].url);
    auto* shortcut = content<BookmarkEditor>();
    ASSERT_NE(shortcut, nullptr);
    shortcut->addressField()->selectAll();
    QTest::keyClicks(shortcut->addressField(), defaults[0].url.toString());
    QTest::mouseClick(shortcut->doneButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(shortcut->errorLine()->text(), QStringLiteral("该网址已在快捷方式中"));
    EXPECT_EQ(shownKind(), Kind::Shortcut);
    QTest::mouseClick(shortcut->cancelButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(session->state().modal, std::nullopt);
    EXPECT_TRUE(library.state().snapshot().userShortcuts.empty());
}

TEST_F(BrowserSessionSheetsTests, TheCentresConfirmationFollowsTheCentreAndItsNoticeReachesTheSession) {
    show();
    // Only the centre changes here: the session says nothing.
    requestDownload("d1", 1000);
    ASSERT_NE(host->confirmationContainer(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    turn();
    EXPECT_TRUE(center->state().confirmations.empty());
    EXPECT_EQ(host->confirmationContainer(), nullptr);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(session->state().notice);

    requestDownload("d2", 1000);
    ASSERT_NE(host->confirmationContainer(), nullptr);
    QTest::keyClick(window.get(), Qt::Key_Return);
    turn();
    EXPECT_EQ(host->confirmationContainer(), nullptr);
    ASSERT_EQ(center->items(BrowserScope::Normal).size(), 1u);
    ASSERT_TRUE(session->state().notice);
    EXPECT_EQ(session->state().notice->text, QStringLiteral("已开始下载"));
}

}  // namespace
}  // namespace qiv
