#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserPicker.h"
#include "BrowserFeature/Views/Sheets/BookmarkEditor.h"
#include "BrowserFeature/Views/Sheets/BrowserSettingsSheet.h"
#include "BrowserFeature/Views/Sheets/BrowserTranslationSheet.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/Sheets/DownloadBadge.h"
#include "BrowserFeature/Views/Sheets/DownloadConfirmView.h"
#include "BrowserFeature/Views/tests/BrowserSheetsFixture.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <algorithm>

namespace qiv {
namespace {

using test::BrowserSheetsFixture;
using Kind = BrowserModal::Kind;

BrowserBookmarkDraft draft(const char* original, const char* title, const char* url) {
    return {original ? std::optional<QUrl>(QUrl(QString::fromUtf8(original))) : std::nullopt, QString::fromUtf8(title),
            QString::fromUtf8(url)};
}

class BrowserModalHostTests : public BrowserSheetsFixture {};

TEST_F(BrowserModalHostTests, WithNothingOpenTheHostIsHiddenAndClicksReachThePage) {
    show();
    auto* page = new QPushButton(QStringLiteral("page"), window.get());
    page->setGeometry(10, 10, 100, 30);
    page->show();
    int clicks = 0;
    QObject::connect(page, &QPushButton::clicked, [&] { ++clicks; });
    EXPECT_FALSE(host->isVisible());
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    sheets->present(BrowserModal::settings());
    ASSERT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), window->rect());
    // The scrim covers the page: the click lands on the scrim and closes the sheet.
    QTest::mouseClick(window->childAt(page->geometry().center()), Qt::LeftButton, {},
                      host->mapFrom(window.get(), page->geometry().center()));
    EXPECT_EQ(clicks, 1);
    turn();
    EXPECT_EQ(sheets->modal(), std::nullopt);
    EXPECT_FALSE(host->isVisible());
}

TEST_F(BrowserModalHostTests, EachSheetInItsCardWidth) {
    show();
    const struct {
        BrowserModal modal;
        int width;
        const char* type;
    } rows[] = {
        {BrowserModal::bookmark(draft(nullptr, "", "")), 420, "qiv::BookmarkEditor"},
        {BrowserModal::shortcut(draft(nullptr, "", "")), 420, "qiv::BookmarkEditor"},
        {BrowserModal::translation(), 560, "qiv::BrowserTranslationSheet"},
        {BrowserModal::clearData(), 460, "qiv::ClearDataSheet"},
        {BrowserModal::settings(), 460, "qiv::BrowserSettingsSheet"},
    };
    for (const auto& row : rows) {
        sheets->present(row.modal);
        turn();
        ASSERT_NE(sheet(), nullptr) << row.type;
        EXPECT_EQ(sheet()->cardRect().width(), row.width) << row.type;
        EXPECT_STREQ(sheet()->content()->metaObject()->className(), row.type);
        // One sheet at a time: the previous card is gone.
        EXPECT_EQ(host->findChildren<BrowserModalContainer*>().size(), 1u) << row.type;
    }
}

TEST_F(BrowserModalHostTests, TranslationWithoutAModelIsAnEmptyCardThatEscapeCloses) {
    session->setTranslation(nullptr);
    show();
    sheets->present(BrowserModal::translation());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->cardRect().width(), 560);
    EXPECT_EQ(content<BrowserTranslationSheet>(), nullptr);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_EQ(sheets->modal(), std::nullopt);
}

TEST_F(BrowserModalHostTests, TheEditorKeepsTypingForTheSameEntryAndStartsAfreshForAnother) {
    show();
    sheets->present(BrowserModal::bookmark(draft("https://a.example/", "A", "https://a.example/")));
    auto* editor = content<BookmarkEditor>();
    ASSERT_NE(editor, nullptr);
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), "typed");
    // The same entry again: the editor and what was typed stay.
    sheets->present(BrowserModal::bookmark(draft("https://a.example/", "A", "https://a.example/")));
    turn();
    ASSERT_EQ(content<BookmarkEditor>(), editor);
    EXPECT_EQ(editor->nameField()->text(), "typed");
    // Another entry: a new editor with that entry's fields.
    sheets->present(BrowserModal::bookmark(draft("https://b.example/", "B", "https://b.example/")));
    turn();
    auto* other = content<BookmarkEditor>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->nameField()->text(), "B");
    EXPECT_EQ(other->addressField()->text(), "https://b.example/");
    EXPECT_FALSE(other->errorLine()->isVisible());
}

TEST_F(BrowserModalHostTests, AConfirmationLiesAboveTheSheetAndTakesTheKeys) {
    show();
    sheets->present(BrowserModal::settings());
    requestDownload("d1", 1000);
    auto* above = host->confirmationContainer();
    ASSERT_NE(above, nullptr);
    ASSERT_NE(sheet(), nullptr);
    // Above the sheet, which takes no input meanwhile.
    const auto children = host->children();
    EXPECT_GT(children.indexOf(above), children.indexOf(sheet()));
    EXPECT_FALSE(sheet()->isEnabled());
    EXPECT_EQ(window->childAt(window->rect().center())->window(), window.get());
    // Return answers the confirmation, not the settings' "完成".
    QTest::keyClick(window.get(), Qt::Key_Return);
    turn();
    EXPECT_TRUE(center->state().confirmations.empty());
    EXPECT_EQ(sheets->modal(), BrowserModal::settings());
    EXPECT_EQ(host->confirmationContainer(), nullptr);
    EXPECT_TRUE(sheet()->isEnabled());
}

TEST_F(BrowserModalHostTests, OnlyTheScopesConfirmationsOneAtATime) {
    show();
    requestDownload("other", 1000, BrowserScope::Incognito, "x.zip");
    EXPECT_EQ(host->confirmationContainer(), nullptr);
    EXPECT_FALSE(host->isVisible());
    requestDownload("first", 1000, BrowserScope::Normal, "first.pdf");
    requestDownload("second", 1000, BrowserScope::Normal, "second.pdf");
    auto* dialog = host->confirmationContainer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("fileName")->text(), QStringLiteral("\u2068first.pdf\u2069"));
    QTest::mouseClick(static_cast<DownloadConfirmView*>(dialog->content())->cancelButton(), Qt::LeftButton);
    turn();
    auto* next = host->confirmationContainer();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->findChild<QLabel*>("fileName")->text(), QStringLiteral("\u2068second.pdf\u2069"));
}

TEST_F(BrowserModalHostTests, EachWindowShowsOnlyItsOwnScopesConfirmation) {
    for (const auto scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        const auto pending = center->state().confirmations;
        for (const auto& c : pending) center->cancelConfirmation(c.id);
        build(scope);
        show();
        const auto other = scope == BrowserScope::Normal ? BrowserScope::Incognito : BrowserScope::Normal;
        const std::string tag = scope == BrowserScope::Normal ? "n" : "i";
        requestDownload(tag + "-other", 1000, other, "other.pdf");
        EXPECT_EQ(host->confirmationContainer(), nullptr) << tag;
        requestDownload(tag + "-own", 1000, scope, "own.pdf");
        ASSERT_NE(host->confirmationContainer(), nullptr) << tag;
        EXPECT_EQ(host->confirmationContainer()->findChild<QLabel*>("fileName")->text(),
                  QStringLiteral("\u2068own.pdf\u2069"));
        if (scope == BrowserScope::Incognito) showAndGrab(*window, QStringLiteral("download-confirmation-incognito"));
    }
}

class DownloadConfirmationTests : public BrowserSheetsFixture {};

TEST_F(DownloadConfirmationTests, AConfirmationFlaggedForLackOfSpaceCannotBeConfirmed) {
    files.capacity = 500;
    show();
    requestDownload("big", 250'000'000, BrowserScope::Normal, "setup.exe");
    auto* dialog = host->confirmationContainer();
    ASSERT_NE(dialog, nullptr);
    auto* view = static_cast<DownloadConfirmView*>(dialog->content());
    ASSERT_TRUE(center->state().confirmations.at(0).insufficientSpace);
    EXPECT_FALSE(view->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLabel*>("noSpace")->isVisible());
    // Dangerous and short of space: the warning box sits above the space line.
    auto* danger = dialog->findChild<QLabel*>("danger");
    ASSERT_NE(danger, nullptr);
    EXPECT_LT(danger->mapTo(dialog, QPoint()).y(), dialog->findChild<QLabel*>("noSpace")->mapTo(dialog, QPoint()).y());
    EXPECT_EQ(dialog->findChild<QLabel*>("detail")->text(), QStringLiteral("250 MB · \u2068example.com\u2069"));
    showAndGrab(*window, QStringLiteral("download-confirmation-no-space"));

    // Neither a click nor Return confirms it.
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_Return);
    turn();
    ASSERT_EQ(center->state().confirmations.size(), 1u);
    // Escape cancels it.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    turn();
    EXPECT_TRUE(center->state().confirmations.empty());
    EXPECT_FALSE(host->isVisible());
}

TEST_F(DownloadConfirmationTests, AClickOnTheScrimCancelsAndDownloadConfirms) {
    show();
    requestDownload("a", 1500);
    showAndGrab(*window, QStringLiteral("download-confirmation"));
    auto* dialog = host->confirmationContainer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("detail")->text(), QStringLiteral("1.5 KB · \u2068example.com\u2069"));
    EXPECT_EQ(dialog->findChild<QLabel*>("danger"), nullptr);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    turn();
    EXPECT_TRUE(center->state().confirmations.empty());
    requestDownload("b", -1);
    auto* second = host->confirmationContainer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->findChild<QLabel*>("detail")->text(), QStringLiteral("大小未知 · \u2068example.com\u2069"));
    QTest::mouseClick(static_cast<DownloadConfirmView*>(second->content())->confirmButton(), Qt::LeftButton);
    turn();
    EXPECT_TRUE(center->state().confirmations.empty());
    EXPECT_EQ(center->state().items.size(), 1u);
}

TEST(DownloadBadgeTest, LabelsAndColours) {
    namespace Badge = QivColors::Components::FileTypeBadge;
    const struct {
        const char* name;
        BrowserDownloadKind kind;
        const char* label;
        QivColorToken token;
    } rows[] = {
        {"README", BrowserDownloadKind::Other, "文件", QivColors::Text::tertiary},
        {"backup.tar.gz", BrowserDownloadKind::Archive, "GZ", Badge::zip},
        {"clip.webm", BrowserDownloadKind::Video, "WEBM", Badge::mp4},
        {"book.azw3x", BrowserDownloadKind::Document, "AZW3", Badge::pdf},
        {"photo.jpeg", BrowserDownloadKind::Image, "JPEG", Badge::jpg},
        {"app.apk", BrowserDownloadKind::Package, "APK", Badge::apk},
    };
    for (const auto& row : rows) {
        DownloadBadge badge(QString::fromUtf8(row.name), row.kind, 40);
        EXPECT_EQ(badge.label(), QString::fromUtf8(row.label)) << row.name;
        EXPECT_EQ(badge.token(), row.token) << row.name;
        EXPECT_EQ(badge.size(), QSize(40, 40));
    }
}

class BookmarkEditorTests : public BrowserSheetsFixture {};

TEST_F(BookmarkEditorTests, TitlesAndRemoveButtonsByKindAndEntry) {
    const struct {
        BrowserModal modal;
        const char* title;
        const char* remove;
    } rows[] = {
        {BrowserModal::bookmark(draft(nullptr, "", "")), "添加书签", nullptr},
        {BrowserModal::bookmark(draft("https://a.example/", "", "")), "编辑书签", "删除"},
        {BrowserModal::shortcut(draft(nullptr, "", "")), "添加快捷方式", nullptr},
        {BrowserModal::shortcut(draft("https://a.example/", "", "")), "编辑快捷方式", "移除"},
    };
    for (const auto& row : rows) {
        sheets->present(row.modal);
        turn();
        auto* editor = content<BookmarkEditor>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->title(), QString::fromUtf8(row.title));
        if (row.remove) {
            ASSERT_NE(editor->removeButton(), nullptr) << row.title;
            EXPECT_EQ(editor->removeButton()->text(), QString::fromUtf8(row.remove));
        } else {
            EXPECT_EQ(editor->removeButton(), nullptr) << row.title;
        }
    }
}

TEST_F(BookmarkEditorTests, TheSessionsErrorIsShownInPlaceUntilTheNextSave) {
    show();
    sheets->present(BrowserModal::shortcut(draft(nullptr, "", "")));
    auto* editor = content<BookmarkEditor>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), "Notes");
    QTest::keyClicks(editor->addressField(), "ftp://files");
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    turn();
    ASSERT_EQ(content<BookmarkEditor>(), editor);
    EXPECT_TRUE(editor->errorLine()->isVisible());
    EXPECT_EQ(editor->errorLine()->text(), QStringLiteral("请输入有效的网址（http 或 https）"));
    EXPECT_EQ(editor->addressField()->text(), "ftp://files");
    showAndGrab(*window, QStringLiteral("shortcut-editor-error"));
    // Editing does not clear it.
    editor->addressField()->selectAll();
    QTest::keyClicks(editor->addressField(), "https://notes.example");
    EXPECT_TRUE(editor->errorLine()->isVisible());
    // Return in a field saves once, as "完成" does.
    QTest::keyClick(editor->addressField(), Qt::Key_Return);
    turn();
    const auto& users = library.state().snapshot().userShortcuts;
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].title, "Notes");
    EXPECT_EQ(users[0].url, QUrl("https://notes.example/"));
    EXPECT_EQ(sheets->modal(), std::nullopt);
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(BookmarkEditorTests, RemovingUsesTheOriginalAddressAndAShortcutClosesFirst) {
    show();
    ASSERT_TRUE(library.addBookmark(QUrl("https://a.example/"), "A", clock.now()));
    sheets->present(BrowserModal::bookmark(draft("https://a.example/", "A", "https://a.example/")));
    auto* editor = content<BookmarkEditor>();
    ASSERT_NE(editor, nullptr);
    editor->addressField()->selectAll();
    QTest::keyClicks(editor->addressField(), "https://changed.example/");
    QTest::mouseClick(editor->removeButton(), Qt::LeftButton);
    turn();
    EXPECT_TRUE(library.state().bookmarks().empty());
    EXPECT_EQ(sheets->modal(), std::nullopt);

    const QUrl shortcut("https://s.example/");
    library.addShortcut("S", shortcut, session->state().configuration.defaultShortcuts);
    sheets->present(BrowserModal::shortcut(draft("https://s.example/", "S", "https://s.example/")));
    auto kept = [&] {
        const auto& users = library.state().snapshot().userShortcuts;
        return std::any_of(users.begin(), users.end(), [&](const BrowserShortcut& s) { return s.url == shortcut; });
    };
    // Each change of the sheets as "sheet open or closed, shortcut kept or removed".
    std::vector<std::string> moments;
    QObject probe;
    QObject::connect(sheets, &BrowserSheets::changed, &probe, [&] {
        moments.push_back(std::string(sheets->modal() ? "open" : "closed") + (kept() ? " kept" : " removed"));
    });
    QTest::mouseClick(content<BookmarkEditor>()->removeButton(), Qt::LeftButton);
    turn();
    ASSERT_FALSE(moments.empty());
    EXPECT_EQ(moments.front(), "closed kept");
    EXPECT_EQ(moments.back(), "closed removed");
}

TEST_F(BookmarkEditorTests, EscapeAndCancelCloseWithoutSaving) {
    show();
    for (bool byKey : {true, false}) {
        sheets->present(BrowserModal::bookmark(draft(nullptr, "T", "https://t.example")));
        auto* editor = content<BookmarkEditor>();
        ASSERT_NE(editor, nullptr);
        if (byKey)
            QTest::keyClick(editor->nameField(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
        turn();
        EXPECT_EQ(sheets->modal(), std::nullopt);
        EXPECT_TRUE(library.state().bookmarks().empty());
    }
}

class ClearDataSheetTests : public BrowserSheetsFixture {};

TEST_F(ClearDataSheetTests, CookiesAreClearedOnlyAfterTheConfirmation) {
    show();
    sheets->presentClearData();
    auto* sheetView = content<ClearDataSheet>();
    ASSERT_NE(sheetView, nullptr);
    EXPECT_EQ(sheetView->detailText(BrowserClearCategory::Cookies), QStringLiteral("将退出已登录的网站"));
    QTest::mouseClick(sheetView->categoryRow(BrowserClearCategory::Cookies), Qt::LeftButton);
    EXPECT_TRUE(session->sheets().clearData().isSelected(BrowserClearCategory::Cookies));
    EXPECT_TRUE(sheetView->categoryRow(BrowserClearCategory::Cookies)->isChecked());

    // Clearing closes the sheet: it is looked at afterwards only while it is there.
    const QPointer<ClearDataSheet> sheetAlive(sheetView);
    for (const char* answer : {"取消", "清除"}) {
        QTest::mouseClick(sheetView->clearButton(), Qt::LeftButton);
        turn();
        QMessageBox* alert = sheetView->cookieConfirmation();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(alert->isVisible());
        EXPECT_EQ(alert->informativeText(), QStringLiteral("将退出已登录的网站。"));
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("清除 Cookie 和网站数据？"));
        // The title is read whole in the box itself, and the box is wide enough
        // for the title bar's text with the application's name after it.
        EXPECT_EQ(alert->text(), QStringLiteral("清除 Cookie 和网站数据？"));
        auto* titleLabel = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(titleLabel, nullptr);
        EXPECT_EQ(titleLabel->text(), alert->text());
        // Whole, on one line, and as high as its text needs at that width.
        EXPECT_GE(titleLabel->contentsRect().width(),
                  QFontMetrics(titleLabel->font()).horizontalAdvance(titleLabel->text()));
        EXPECT_GE(titleLabel->height(), titleLabel->heightForWidth(titleLabel->width()));
        const QString bar = alert->windowTitle() + QStringLiteral(" — ") + QGuiApplication::applicationDisplayName();
        EXPECT_GT(alert->width(), QFontMetrics(alert->font()).horizontalAdvance(bar));
        QStringList labels;
        for (auto* button : alert->buttons()) labels << button->text();
        labels.sort();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("取消"), QStringLiteral("清除")}));
        if (QString::fromUtf8(answer) == QStringLiteral("清除")) {
            showAndGrab(*window, QStringLiteral("clear-data-cookie-confirmation"));
            EXPECT_FALSE(showAndGrab(*alert, QStringLiteral("clear-data-cookie-confirmation-box")).isNull());
        }
        for (auto* button : alert->buttons())
            if (button->text() == QString::fromUtf8(answer)) QTest::mouseClick(button, Qt::LeftButton);
        turn();
        if (sheetAlive) EXPECT_EQ(sheetAlive->cookieConfirmation(), nullptr);
        if (QString::fromUtf8(answer) == QStringLiteral("取消")) {
            EXPECT_TRUE(cleaner->calls.empty());
            ASSERT_EQ(content<ClearDataSheet>(), sheetView);
        }
    }
    ASSERT_EQ(cleaner->calls.size(), 1u);
    EXPECT_TRUE(cleaner->calls[0].cookiesAndSiteData);
    EXPECT_EQ(sheets->modal(), std::nullopt);
    ASSERT_TRUE(session->state().notice.has_value());
    EXPECT_EQ(session->state().notice->text, QStringLiteral("已清除"));
    EXPECT_FALSE(session->state().notice->action.has_value());
}

TEST_F(ClearDataSheetTests, WithoutCookiesNoConfirmationAndAFailureStaysUntilTheChoiceChanges) {
    build(BrowserScope::Normal, false);
    show();
    sheets->presentClearData();
    auto* sheetView = content<ClearDataSheet>();
    ASSERT_NE(sheetView, nullptr);
    EXPECT_FALSE(sheetView->errorLine()->isVisible());
    QTest::mouseClick(sheetView->clearButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(sheetView->cookieConfirmation(), nullptr);
    ASSERT_EQ(cleaner->calls.size(), 1u);
    ASSERT_EQ(content<ClearDataSheet>(), sheetView);
    EXPECT_TRUE(sheetView->errorLine()->isVisible());
    EXPECT_EQ(sheetView->errorLine()->text(), QStringLiteral("部分数据未能清除，请重试。已清除的数据无法恢复。"));
    showAndGrab(*window, QStringLiteral("clear-data-failed"));
    QTest::mouseClick(sheetView->rangeButton(BrowserClearRange::LastHour), Qt::LeftButton);
    EXPECT_EQ(session->sheets().clearData().state().range, BrowserClearRange::LastHour);
    EXPECT_TRUE(sheetView->errorLine()->isVisible());
    QTest::mouseClick(sheetView->categoryRow(BrowserClearCategory::History), Qt::LeftButton);
    EXPECT_FALSE(sheetView->errorLine()->isVisible());
    EXPECT_FALSE(session->state().notice.has_value());
}

TEST_F(ClearDataSheetTests, NothingTickedDisablesClearAndEscapeClosesWithoutClearing) {
    show();
    sheets->presentClearData();
    auto* sheetView = content<ClearDataSheet>();
    ASSERT_NE(sheetView, nullptr);
    EXPECT_EQ(sheetView->clearButton()->text(), QStringLiteral("清除"));
    for (auto category :
         {BrowserClearCategory::History, BrowserClearCategory::RecentSearches, BrowserClearCategory::Cache})
        QTest::mouseClick(sheetView->categoryRow(category), Qt::LeftButton);
    EXPECT_FALSE(sheetView->clearButton()->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    turn();
    EXPECT_EQ(sheets->modal(), std::nullopt);
    EXPECT_TRUE(cleaner->calls.empty());
}

class TranslationSheetTests : public BrowserSheetsFixture {};

TEST_F(TranslationSheetTests, NothingIsSentBeforeTheConsent) {
    show();
    sheets->present(BrowserModal::translation());
    auto* view = content<BrowserTranslationSheet>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->translateButton()->isEnabled());
    QTest::keyClicks(view->editor(), "  ");
    QTest::keyClick(view->editor(), Qt::Key_Return);
    EXPECT_FALSE(view->translateButton()->isEnabled());
    view->editor()->clear();
    QTest::keyClicks(view->editor(), "Good morning");
    EXPECT_EQ(translation.state().input, "Good morning");
    ASSERT_TRUE(view->translateButton()->isEnabled());
    EXPECT_EQ(view->translateButton()->key(), BrowserDialogButton::Key::None);
    EXPECT_FALSE(view->consentNote()->isVisible());

    QTest::mouseClick(view->translateButton(), Qt::LeftButton);
    turn();
    EXPECT_TRUE(assist.calls.empty());
    EXPECT_TRUE(view->consentNote()->isVisible());
    EXPECT_EQ(view->translateButton()->text(), QStringLiteral("同意并翻译"));
    showAndGrab(*window, QStringLiteral("translation-consent"));

    QTest::mouseClick(view->translateButton(), Qt::LeftButton);
    turn();
    ASSERT_EQ(assist.calls.size(), 1u);
    EXPECT_EQ(consentReports, 1);
    EXPECT_TRUE(consents.granted.count(DataSharingConsent::Translation));
    EXPECT_FALSE(view->consentNote()->isVisible());
    EXPECT_TRUE(view->progress()->isVisible());
    EXPECT_FALSE(view->editor()->isEnabled());
    EXPECT_FALSE(view->targetPicker()->isEnabled());
    EXPECT_FALSE(view->translateButton()->isEnabled());

    assist.calls[0].reply.resolve(std::string("早上好"));
    turn();
    EXPECT_FALSE(view->progress()->isVisible());
    ASSERT_TRUE(view->resultArea()->isVisible());
    EXPECT_EQ(view->resultArea()->toPlainText(), QStringLiteral("早上好"));
    EXPECT_LE(view->resultArea()->height(), 180);
    EXPECT_EQ(view->translateButton()->text(), QStringLiteral("翻译"));
    showAndGrab(*window, QStringLiteral("translation-result"));
}

TEST_F(TranslationSheetTests, TheTargetIsTheModelsAndClosingClearsTheModel) {
    consents.granted = {DataSharingConsent::Translation};
    show();
    sheets->present(BrowserModal::translation());
    auto* view = content<BrowserTranslationSheet>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->targetPicker()->count(), 11);
    // The kit's picker, like the settings sheet's.
    ASSERT_NE(qobject_cast<BrowserPicker*>(view->targetPicker()), nullptr);
    EXPECT_EQ(view->targetPicker()->height(), BrowserPicker::height);
    EXPECT_EQ(view->targetPicker()->itemText(0), QStringLiteral("简体中文"));
    EXPECT_EQ(view->targetPicker()->itemText(10), QStringLiteral("高棉语"));
    view->targetPicker()->setFocus();
    QTest::keyClick(view->targetPicker(), Qt::Key_Down);
    EXPECT_EQ(translation.state().target, BrowserAssistTarget::En);
    QTest::keyClicks(view->editor(), "Hello");
    QTest::mouseClick(view->translateButton(), Qt::LeftButton);
    turn();
    ASSERT_EQ(assist.calls.size(), 1u);
    EXPECT_EQ(assist.calls[0].request, BrowserAssistRequest::translate("Hello", BrowserAssistTarget::En));
    // Closing while it runs abandons it and empties the model; the target stays.
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    turn();
    EXPECT_EQ(sheets->modal(), std::nullopt);
    EXPECT_FALSE(translation.state().sending);
    EXPECT_TRUE(translation.state().input.isEmpty());
    EXPECT_EQ(translation.state().target, BrowserAssistTarget::En);
}

class SettingsSheetTests : public BrowserSheetsFixture {};

TEST_F(SettingsSheetTests, ChangesReachThePreferencesStoreAtOnce) {
    bool opened = false;
    BrowserWindowActions actions;
    actions.openSettings = [&] { opened = true; };
    session->setActions(actions);
    show();
    sheets->present(BrowserModal::settings());
    auto* view = content<BrowserSettingsSheet>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->enginePicker()->currentText(), QStringLiteral("默认"));
    EXPECT_TRUE(view->engineDetail()->isVisible());
    EXPECT_EQ(view->engineDetail()->text(),
              QStringLiteral("按服务配置（当前 ") +
                  QString::fromStdString(session->state().configuration.searchTemplate.engineName()) +
                  QStringLiteral("）"));
    ASSERT_NE(view->downloadFolder(), nullptr);
    EXPECT_EQ(view->openFolderButton()->text(), QStringLiteral("在文件管理器中打开"));
    showAndGrab(*window, QStringLiteral("settings"));

    view->enginePicker()->setFocus();
    QTest::keyClick(view->enginePicker(), Qt::Key_Down);
    ASSERT_TRUE(preferencesStore.saved().has_value());
    EXPECT_EQ(preferencesStore.saved()->engine, BrowserSearchEngineChoice::Qiv);
    EXPECT_FALSE(view->engineDetail()->isVisible());

    QTest::mouseClick(view->suggestionsSwitch(), Qt::LeftButton);
    EXPECT_FALSE(preferencesStore.saved()->showsSuggestions);
    QTest::mouseClick(view->newTabSwitch(), Qt::LeftButton);
    EXPECT_TRUE(preferencesStore.saved()->searchInNewTab);
    EXPECT_EQ(session->state().preferences, *preferencesStore.saved());

    // Return presses "完成"; the changes stay.
    QTest::keyClick(window.get(), Qt::Key_Return);
    turn();
    EXPECT_EQ(sheets->modal(), std::nullopt);
    EXPECT_TRUE(session->state().preferences.searchInNewTab);

    sheets->present(BrowserModal::settings());
    ASSERT_NE(content<BrowserSettingsSheet>()->moreSettingsLink(), nullptr);
    QTest::mouseClick(content<BrowserSettingsSheet>()->moreSettingsLink(), Qt::LeftButton);
    turn();
    EXPECT_TRUE(opened);
    EXPECT_EQ(sheets->modal(), std::nullopt);
}

TEST_F(SettingsSheetTests, TheClearDataLinkReplacesTheSheetInOneStep) {
    show();
    sheets->present(BrowserModal::settings());
    auto* view = content<BrowserSettingsSheet>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->moreSettingsLink(), nullptr);
    session->sheets().clearData().setRange(BrowserClearRange::LastHour);
    int emptyMoments = 0;
    QObject::connect(sheets, &BrowserSheets::changed, [&] {
        if (!sheets->modal()) ++emptyMoments;
    });
    QTest::mouseClick(view->clearDataLink(), Qt::LeftButton);
    turn();
    EXPECT_EQ(emptyMoments, 0);
    ASSERT_NE(content<ClearDataSheet>(), nullptr);
    EXPECT_EQ(sheet()->cardRect().width(), 460);
    // Opened afresh.
    EXPECT_EQ(session->sheets().clearData().state().range, BrowserClearRange::All);
}

TEST_F(SettingsSheetTests, AnIncognitoWindowShowsNeitherDownloadsNorClearing) {
    build(BrowserScope::Incognito);
    show();
    sheets->present(BrowserModal::settings());
    auto* view = content<BrowserSettingsSheet>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->downloadFolder(), nullptr);
    EXPECT_EQ(view->clearDataLink(), nullptr);
    showAndGrab(*window, QStringLiteral("settings-incognito"));
    QTest::mouseClick(view->suggestionsSwitch(), Qt::LeftButton);
    EXPECT_FALSE(session->state().preferences.showsSuggestions);
}

}  // namespace
}  // namespace qiv
