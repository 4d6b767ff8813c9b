#include "BrowserFeature/Session/BrowserLibraryPageModel.h"
#include "BrowserFeature/Session/BrowserSheets.h"
#include "BrowserFeature/Views/Kit/BrowserDialogButton.h"
#include "BrowserFeature/Views/Kit/BrowserModalContainer.h"
#include "BrowserFeature/Views/Pages/Library/BrowserLibraryPageView.h"
#include "BrowserFeature/Views/Pages/Library/LibraryList.h"
#include "BrowserFeature/Views/Sheets/BookmarkEditor.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Sheets/ClearDataSheet.h"
#include "BrowserFeature/Views/Window/NoticeToast.h"
#include "BrowserFeature/Views/tests/BrowserPageFixture.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <memory>

namespace qiv::test {
namespace {

Date utc(int year, int month, int day, int hour, int minute) {
    return dateFromUnixMilliseconds(
        QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch());
}

// The page over a real session and library, on 11 March 2024 at 15:00 UTC.
class BrowserLibraryPageTest : public BrowserPageFixture {
public:
    void SetUp() override {
        clock.advance(utc(2024, 3, 11, 15, 0) - clock.now());
        session = make();
        // A web page in front, so opening adds tabs rather than filling a blank one.
        seed(*session, {web("T1", "https://start.cn/", "起始")}, "T1");
        model = std::make_unique<BrowserLibraryPageModel>(*session);
        model->setShowBrowser([this] { ++browserShown; });
    }

    void build() {
        page = std::make_unique<BrowserLibraryPageView>(*model, clock, &session->sheets(), &clock);
        page->setTimeZone(QTimeZone::utc());
        page->setConfirmClearHistory([this](QWidget&, std::function<void(bool)> answer) {
            ++questions;
            pendingAnswer = std::move(answer);
        });
        page->resize(900, 640);
    }
    void show(const char* name) { EXPECT_FALSE(showAndGrab(*page, QString::fromUtf8(name)).isNull()) << name; }

    void visit(const char* address, const char* title, Date at) { library.recordVisit(url(address), title, at); }
    void bookmark(const char* address, const char* title) { library.addBookmark(url(address), title, clock.now()); }
    void seedHistory() {
        visit("https://www.example.com/news", "新闻", utc(2024, 3, 11, 9, 5));
        visit("https://docs.qiv.cn/start", "Qiv 入门", utc(2024, 3, 11, 14, 30));
        visit("https://yesterday.cn/", "昨天的页面", utc(2024, 3, 10, 23, 59));
        visit("https://march.cn/five", "三月五日", utc(2024, 3, 5, 8, 0));
        visit("https://lastyear.cn/", "去年", utc(2023, 12, 30, 21, 5));
    }

    // "title" for a header, "time title" for a history row, "title" for a bookmark row.
    QStringList shown() const {
        QStringList lines;
        for (const auto& line : page->list()->lines()) {
            if (line.kind == LibraryList::Line::Kind::DayHeader)
                lines << QStringLiteral("# ") + line.title;
            else
                lines << (line.time ? *line.time + QStringLiteral(" ") : QString()) + line.title;
        }
        return lines;
    }
    int rowIndex(const QString& title) const {
        const auto lines = page->list()->lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == LibraryList::Line::Kind::Row && lines[i].title == title) return int(i);
        ADD_FAILURE() << "no row " << title.toStdString();
        return -1;
    }
    QRectF rowFrame(const QString& title) const { return page->list()->lines()[std::size_t(rowIndex(title))].frame; }
    std::unique_ptr<QMenu> menu(const QString& title) {
        return std::unique_ptr<QMenu>(page->list()->makeMenu(rowIndex(title), nullptr));
    }
    // As typed: the old text selected and replaced, committed as input
    // methods commit Chinese text.
    void type(const QString& text) {
        QLineEdit* field = page->searchField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        if (text.isEmpty()) return;
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
    }
    // The pointer moved over the list to `at`.
    void hover(QPointF at) {
        QWidget* viewport = page->list()->viewport();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QString notice() const { return session->state().notice ? session->state().notice->text : QString(); }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<BrowserLibraryPageModel> model;
    std::unique_ptr<BrowserLibraryPageView> page;
    int browserShown = 0;
    int questions = 0;
    std::function<void(bool)> pendingAnswer;
};

TEST_F(BrowserLibraryPageTest, HistoryIsGroupedByDayNewestFirstWithVisitTimes) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    show("browser-library-history");
    EXPECT_EQ(shown(), (QStringList{"# 今天", "14:30 Qiv 入门", "09:05 新闻", "# 昨天", "23:59 昨天的页面", "# 3月5日",
                                    "08:00 三月五日", "# 2023年12月30日", "21:05 去年"}));
    // Rows are 52 high across the card less 12 on each side; a day header sits above its rows.
    const QRectF news = rowFrame(QStringLiteral("新闻"));
    EXPECT_EQ(news.height(), 52);
    EXPECT_EQ(news.left(), 12);
    EXPECT_EQ(news.width(), page->list()->width() - 24);
    const auto lines = page->list()->lines();
    EXPECT_EQ(lines[0].frame.top(), 0);
    EXPECT_EQ(lines[1].frame.top(), lines[0].frame.bottom());
    // A history row starts with its 40-point time column; a bookmark row has none.
    EXPECT_EQ(lines[2].detail, "example.com/news");
    EXPECT_EQ(lines[2].initial, "E");
    EXPECT_FALSE(lines[2].isBookmark);
}

TEST_F(BrowserLibraryPageTest, TheSwitchCountsEveryEntryOfItsSectionWhateverTheSearch) {
    bookmark("https://a.cn/", "甲");
    bookmark("https://b.cn/", "乙");
    bookmark("https://c.cn/", "丙");
    seedHistory();
    build();
    show("browser-library-bookmarks");
    auto* bookmarks = page->sectionButton(BrowserLibrarySection::Bookmarks);
    auto* history = page->sectionButton(BrowserLibrarySection::History);
    // A new model shows the bookmarks, listed before the history.
    EXPECT_TRUE(bookmarks->isChecked());
    EXPECT_FALSE(history->isChecked());
    EXPECT_LT(bookmarks->mapTo(page.get(), QPoint()).x(), history->mapTo(page.get(), QPoint()).x());
    EXPECT_EQ(bookmarks->accessibleName(), "书签，3 项");
    EXPECT_EQ(history->accessibleName(), "历史记录，5 项");
    // In the library's stored order, the newest first.
    EXPECT_EQ(shown(), (QStringList{"丙", "乙", "甲"}));
    EXPECT_FALSE(page->clearHistoryButton()->isVisibleTo(page.get()));
    type(QStringLiteral("甲"));
    EXPECT_EQ(shown(), (QStringList{"甲"}));
    EXPECT_EQ(bookmarks->accessibleName(), "书签，3 项");
    QTest::mouseClick(history, Qt::LeftButton);
    EXPECT_EQ(model->state().section, BrowserLibrarySection::History);
    EXPECT_TRUE(history->isChecked());
    EXPECT_TRUE(page->clearHistoryButton()->isVisibleTo(page.get()));
    EXPECT_EQ(page->searchField()->placeholderText(), "搜索历史记录");
}

TEST_F(BrowserLibraryPageTest, EachSectionKeepsItsOwnSearchText) {
    bookmark("https://a.cn/", "甲");
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    type(QStringLiteral("qiv"));
    EXPECT_EQ(shown(), (QStringList{"# 今天", "14:30 Qiv 入门"}));
    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::Bookmarks), Qt::LeftButton);
    EXPECT_EQ(page->searchField()->text(), "");
    EXPECT_EQ(page->searchField()->placeholderText(), "搜索书签");
    EXPECT_EQ(shown(), (QStringList{"甲"}));
    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::History), Qt::LeftButton);
    EXPECT_EQ(page->searchField()->text(), "qiv");
    EXPECT_EQ(shown(), (QStringList{"# 今天", "14:30 Qiv 入门"}));
}

TEST_F(BrowserLibraryPageTest, SearchMatchesTitleAndCompactAddressWithoutRegardToCase) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    const struct {
        const char* query;
        QStringList titles;
    } rows[] = {
        {"   ", {"Qiv 入门", "新闻", "昨天的页面", "三月五日", "去年"}},
        {"DOCS.QIV", {"Qiv 入门"}},  // the address, in lower case
        {"新闻", {"新闻"}},          // the title
        {"https", {}},               // only in the dropped scheme
        {"www.", {}},                // only in the dropped "www."
        {"example.com/news", {"新闻"}},
        {"cn/five", {"三月五日"}},
    };
    for (const auto& row : rows) {
        type(QString::fromUtf8(row.query));
        QStringList titles;
        for (const auto& line : page->list()->lines())
            if (line.kind == LibraryList::Line::Kind::Row) titles << line.title;
        EXPECT_EQ(titles, row.titles) << row.query;
        EXPECT_EQ(model->query(), QString::fromUtf8(row.query));
    }
}

TEST_F(BrowserLibraryPageTest, EmptyTextsForNoEntriesAndForNoMatch) {
    build();
    show("browser-library-empty-bookmarks");
    EXPECT_TRUE(page->emptyState()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->scrollArea()->isVisibleTo(page.get()));
    EXPECT_EQ(page->emptyTitle()->text(), "还没有书签");
    EXPECT_EQ(page->emptyDetail()->text(), "浏览网页时点地址栏右侧的星标（Ctrl+D），即可添加到书签");
    EXPECT_TRUE(page->emptyDetail()->isVisibleTo(page.get()));
    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::History), Qt::LeftButton);
    EXPECT_EQ(page->emptyTitle()->text(), "还没有浏览记录");
    EXPECT_EQ(page->emptyDetail()->text(), "普通窗口浏览过的网页会显示在这里，无痕窗口不记录");
    EXPECT_FALSE(page->clearHistoryButton()->isEnabled());

    visit("https://a.cn/", "甲", utc(2024, 3, 11, 10, 0));
    EXPECT_TRUE(page->scrollArea()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->clearHistoryButton()->isEnabled());
    type(QStringLiteral("没有这个"));
    show("browser-library-no-match");
    EXPECT_TRUE(page->emptyState()->isVisibleTo(page.get()));
    EXPECT_EQ(page->emptyTitle()->text(), "没有找到相关内容");
    EXPECT_FALSE(page->emptyDetail()->isVisibleTo(page.get()));
}

TEST_F(BrowserLibraryPageTest, ClearingTheHistoryWaitsForTheAnswerAndCancelChangesNothing) {
    seedHistory();
    library.recordSearch("天气", clock.now());
    model->show(BrowserLibrarySection::History);
    build();
    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(model->state().confirmingClearHistory);
    EXPECT_EQ(library.state().history().size(), 5u);
    // Another change while asked does not ask again.
    type(QStringLiteral("新"));
    EXPECT_EQ(questions, 1);
    std::exchange(pendingAnswer, {})(false);
    EXPECT_FALSE(model->state().confirmingClearHistory);
    EXPECT_EQ(library.state().history().size(), 5u);
    EXPECT_EQ(library.state().recentSearches().size(), 1u);
    EXPECT_NE(notice(), "已清空浏览记录");

    QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
    EXPECT_EQ(questions, 2);
    std::exchange(pendingAnswer, {})(true);
    EXPECT_FALSE(model->state().confirmingClearHistory);
    EXPECT_TRUE(library.state().history().empty());
    EXPECT_TRUE(library.state().recentSearches().empty());
    EXPECT_EQ(notice(), "已清空浏览记录");
    EXPECT_EQ(page->emptyTitle()->text(), "还没有浏览记录");
    EXPECT_FALSE(page->clearHistoryButton()->isEnabled());
}

TEST_F(BrowserLibraryPageTest, ThePlatformAlertAsksWithThePartsTextsAndClears) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    page = std::make_unique<BrowserLibraryPageView>(*model, clock);
    page->resize(900, 640);
    show("browser-library-before-alert");
    for (const bool clear : {false, true}) {
        QTest::mouseClick(page->clearHistoryButton(), Qt::LeftButton);
        QMessageBox* box = nullptr;
        for (auto* candidate : page->findChildren<QMessageBox*>())
            if (candidate->isVisible()) box = candidate;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "清空浏览记录？");
        EXPECT_EQ(box->informativeText(), "将清空本机的全部浏览记录和最近搜索。");
        QStringList buttons;
        for (auto* button : box->buttons()) buttons << button->text();
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"取消", "清空"}));
        EXPECT_EQ(box->buttonRole(button<QPushButton>(*box, QStringLiteral("清空"))), QMessageBox::DestructiveRole);
        if (clear) {
            QTest::qWait(50);
            EXPECT_FALSE(box->grab().isNull());
            box->grab().save(screenshotFolder() + QStringLiteral("/browser-library-clear-alert.png"));
        }
        QTest::mouseClick(button<QPushButton>(*box, clear ? QStringLiteral("清空") : QStringLiteral("取消")),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(model->state().confirmingClearHistory);
        EXPECT_EQ(library.state().history().empty(), clear);
    }
}

TEST_F(BrowserLibraryPageTest, AClickOnARowOpensItInAForegroundTabAndShowsTheBrowser) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    show("browser-library-open");
    const auto tabsBefore = session->normalTabs().size();
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      rowFrame(QStringLiteral("新闻")).center().toPoint());
    EXPECT_EQ(session->normalTabs().size(), tabsBefore + 1);
    ASSERT_TRUE(session->activeTab());
    EXPECT_EQ(session->activeTab()->url, url("https://www.example.com/news"));
    EXPECT_EQ(browserShown, 1);
    // A click on the row's "more" button opens its menu instead.
    const QRectF more = LibraryList::moreButtonFrame(rowFrame(QStringLiteral("去年")));
    hover(more.center());
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, more.center().toPoint());
    EXPECT_EQ(session->normalTabs().size(), tabsBefore + 1);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menuTexts(*popup),
              (QStringList{"在新标签页打开", "在后台标签页打开", "在无痕窗口打开", "拷贝链接", "-", "删除此记录"}));
    popup->close();
}

TEST_F(BrowserLibraryPageTest, RowActionsActThroughTheModelAndTheSession) {
    seedHistory();
    bookmark("https://a.cn/", "甲");
    build();
    auto bookmarkMenu = menu(QStringLiteral("甲"));
    EXPECT_EQ(menuTexts(*bookmarkMenu), (QStringList{"在新标签页打开", "在后台标签页打开", "在无痕窗口打开", "拷贝链接",
                                                     "-", "编辑…", "删除书签"}));
    // Without a way to the incognito window the item is there but disabled.
    EXPECT_FALSE(bookmarkMenu->actions()[2]->isEnabled());

    const auto active = session->activeTabID();
    trigger(*bookmarkMenu, QStringLiteral("在后台标签页打开"));
    EXPECT_EQ(session->activeTabID(), active);
    EXPECT_TRUE(std::any_of(session->normalTabs().begin(), session->normalTabs().end(),
                            [&](const BrowserTab& tab) { return tab.url == url("https://a.cn/"); }));
    EXPECT_EQ(notice(), "已在后台标签页打开");
    EXPECT_EQ(browserShown, 0);

    trigger(*bookmarkMenu, QStringLiteral("拷贝链接"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://a.cn/");
    EXPECT_EQ(notice(), "链接已复制");

    trigger(*bookmarkMenu, QStringLiteral("编辑…"));
    ASSERT_TRUE(session->state().modal);
    EXPECT_EQ(session->state().modal->kind, BrowserModal::Kind::Bookmark);
    // The editor shows over the page.
    ASSERT_NE(page->modalHost()->sheetContainer(), nullptr);
    show("browser-library-bookmark-editor");
    session->sheets().dismissModal();

    trigger(*bookmarkMenu, QStringLiteral("删除书签"));
    EXPECT_TRUE(library.state().bookmarks().empty());
    EXPECT_EQ(notice(), "已删除书签");
    EXPECT_EQ(page->emptyTitle()->text(), "还没有书签");

    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::History), Qt::LeftButton);
    std::vector<QUrl> opened;
    BrowserWindowActions actions;
    actions.openIncognito = [&](const std::optional<QUrl>& address) { opened.push_back(address.value_or(QUrl())); };
    session->setActions(actions);
    auto historyMenu = menu(QStringLiteral("新闻"));
    EXPECT_TRUE(historyMenu->actions()[2]->isEnabled());
    trigger(*historyMenu, QStringLiteral("在无痕窗口打开"));
    EXPECT_EQ(opened, (std::vector<QUrl>{url("https://www.example.com/news")}));
    trigger(*historyMenu, QStringLiteral("删除此记录"));
    EXPECT_EQ(library.state().history().size(), 4u);
    EXPECT_EQ(shown().indexOf(QStringLiteral("09:05 新闻")), -1);
}

TEST_F(BrowserLibraryPageTest, RowTextsFallBackToTheHostAndShortenLongAddresses) {
    const QString path = QString(80, QLatin1Char('a'));
    visit(("https://long.cn/" + path.toStdString()).c_str(), "", utc(2024, 3, 11, 9, 5));
    visit("https://www.wiki.cn/", "\u200F  多个   空格 ", utc(2024, 3, 11, 9, 0));
    model->show(BrowserLibrarySection::History);
    build();
    const auto lines = page->list()->lines();
    ASSERT_EQ(lines.size(), 3u);
    // An empty title shows the host; the 88-character compact address is cut to 60, "…" and 20.
    EXPECT_EQ(lines[1].title, "long.cn");
    const QString compact = QStringLiteral("long.cn/") + path;
    EXPECT_EQ(lines[1].detail, compact.left(60) + QStringLiteral("…") + compact.right(20));
    EXPECT_EQ(LibraryList::tooltip(lines[1].url), compact.left(40) + QStringLiteral("…") + compact.right(20));
    EXPECT_EQ(lines[2].title, "多个 空格");
    EXPECT_EQ(lines[2].initial, "W");
    EXPECT_EQ(lines[2].detail, "wiki.cn");
    EXPECT_EQ(LibraryList::tooltip(url("https://short.cn/x")), "short.cn/x");
}

TEST_F(BrowserLibraryPageTest, TheMoreButtonShowsOnlyUnderThePointer) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    show("browser-library-no-hover");
    const QRectF row = rowFrame(QStringLiteral("新闻"));
    const QRectF more = LibraryList::moreButtonFrame(row);
    const QColor before = pixel(*page->list()->viewport(), more.center());
    hover(row.center());
    EXPECT_EQ(page->list()->hoveredIndex(), rowIndex(QStringLiteral("新闻")));
    show("browser-library-hover");
    // The hover tint behind the row, and the button's dots on it.
    EXPECT_TRUE(colorsClose(pixel(*page->list()->viewport(), row.topLeft() + QPointF(6, 26)),
                            QivColors::Background::brandTint.color(), 2));
    EXPECT_FALSE(colorsClose(pixel(*page->list()->viewport(), more.center()), before, 8));
}

TEST_F(BrowserLibraryPageTest, TheClearDataButtonOpensTheSheetOverThePage) {
    seedHistory();
    build();
    EXPECT_EQ(page->clearDataButton()->toolTip(), "清除浏览数据（Ctrl+Shift+Backspace）");
    QTest::mouseClick(page->clearDataButton(), Qt::LeftButton);
    ASSERT_TRUE(session->state().modal);
    EXPECT_EQ(session->state().modal->kind, BrowserModal::Kind::ClearData);
    ASSERT_NE(page->modalHost()->sheetContainer(), nullptr);
    EXPECT_NE(page->modalHost()->sheetContainer()->findChild<ClearDataSheet*>(), nullptr);
    EXPECT_TRUE(page->modalHost()->isVisible() || !page->isVisible());
    show("browser-library-clear-data");
}

// What is done on this page is told on this page, at once: the browser page
// is not on screen and would show it only when opened later.
TEST_F(BrowserLibraryPageTest, ClearingDataAndEditingABookmarkHereShowTheirNoticeHere) {
    seedHistory();
    bookmark("https://a.cn/", "甲");
    build();
    show("browser-library-before-notice");
    NoticeToast* toast = page->noticeToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(toast->isVisible());
    const auto expectShown = [&](const QString& text, const char* screenshot) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isVisible(); }, test::patienceMs)) << screenshot;
        EXPECT_EQ(toast->shownText(), text);
        // Over the page's bottom edge, centred, above the sheets.
        EXPECT_EQ(toast->geometry().bottom(), page->height() - 24 - 1);
        EXPECT_NEAR(toast->geometry().center().x(), page->width() / 2, 1);
        show(screenshot);
    };

    QTest::mouseClick(page->clearDataButton(), Qt::LeftButton);
    auto* sheet = page->modalHost()->sheetContainer()->findChild<ClearDataSheet*>();
    ASSERT_NE(sheet, nullptr);
    // No website-data cleaner here: the cache stays out of it.
    QTest::mouseClick(sheet->categoryRow(BrowserClearCategory::Cache), Qt::LeftButton);
    QTest::mouseClick(sheet->clearButton(), Qt::LeftButton);
    expectShown(QStringLiteral("已清除"), "browser-library-cleared-notice");
    EXPECT_FALSE(session->state().modal);
    EXPECT_TRUE(library.state().history().empty());
    // Its 3 seconds on the page's clock.
    wait(std::chrono::seconds(3));
    EXPECT_FALSE(toast->isVisible());
    EXPECT_FALSE(session->state().notice);

    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::Bookmarks), Qt::LeftButton);
    auto bookmarkMenu = menu(QStringLiteral("甲"));
    trigger(*bookmarkMenu, QStringLiteral("编辑…"));
    auto* editor = page->modalHost()->sheetContainer()->findChild<BookmarkEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->nameField()->setFocus();
    editor->nameField()->selectAll();
    QTest::keyClick(editor->nameField(), Qt::Key_Backspace);
    QTest::keyClicks(editor->nameField(), QStringLiteral("Alpha"));
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    expectShown(QStringLiteral("书签已更新"), "browser-library-bookmark-updated-notice");
    EXPECT_EQ(library.state().bookmarks().front().title, "Alpha");

    // Leaving the page takes the notice along: the browser page built later
    // does not show it.
    page->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(session->state().notice);
}

TEST_F(BrowserLibraryPageTest, AListTallerThanTheCardScrollsInsideIt) {
    for (int i = 0; i < 20; ++i)
        library.recordVisit(QUrl(QStringLiteral("https://site%1.cn/").arg(i)), "站点", utc(2024, 3, 11, 10, i));
    model->show(BrowserLibrarySection::History);
    build();
    show("browser-library-long");
    // One header and twenty rows, then 12 below the last.
    EXPECT_EQ(page->list()->contentHeight(), 37 + 20 * 52 + 12);
    EXPECT_TRUE(page->scrollArea()->verticalScrollBar()->isVisible());
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
    const QRect last = page->list()->lines().back().frame.toRect();
    EXPECT_TRUE(page->scrollArea()->viewport()->rect().contains(last.center()));
}

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

TEST_F(BrowserLibraryPageTest, ArrowKeysMoveBetweenEntriesAndReturnOpensTheChosenOne) {
    seedHistory();
    model->show(BrowserLibrarySection::History);
    build();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), qiv::test::patienceMs));
    LibraryList* list = page->list();
    page->searchField()->setFocus(Qt::OtherFocusReason);
    for (int presses = 0; presses < 8 && QApplication::focusWidget() != list; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const auto current = [&] { return list->currentIndex().data().toString(); };
    // The first entry, past its day title; the arrows pass over titles.
    EXPECT_EQ(current(), QStringLiteral("Qiv 入门"));
    const struct {
        Qt::Key key;
        const char* lands;
    } moves[] = {{Qt::Key_Down, "新闻"}, {Qt::Key_Down, "昨天的页面"}, {Qt::Key_Down, "三月五日"},
                 {Qt::Key_End, "去年"},  {Qt::Key_Home, "Qiv 入门"},   {Qt::Key_Up, "Qiv 入门"},
                 {Qt::Key_Down, "新闻"}};
    for (const auto& move : moves) {
        QTest::keyClick(list, move.key);
        EXPECT_EQ(current(), QString::fromUtf8(move.lands));
    }
    // The chosen row shows the tint and the focus ring.
    const QRectF chosen = rowFrame(QStringLiteral("新闻"));
    EXPECT_TRUE(colorsClose(pixel(*list->viewport(), chosen.topLeft() + QPointF(6, 26)),
                            QivColors::Background::brandTint.color(), 2));
    EXPECT_TRUE(colorsClose(pixel(*list->viewport(), QPointF(chosen.left() + 1, chosen.center().y())),
                            QivColors::Brand::focus.color(), 40));
    show("browser-library-keyboard");

    const auto tabsBefore = session->normalTabs().size();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(session->normalTabs().size(), tabsBefore + 1);
    ASSERT_TRUE(session->activeTab());
    EXPECT_EQ(session->activeTab()->url, url("https://www.example.com/news"));
    EXPECT_EQ(browserShown, 1);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(session->normalTabs().size(), tabsBefore + 2);

    // Delete removes the entry, as its menu does.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(library.state().history().size(), 4u);
    EXPECT_EQ(shown().indexOf(QStringLiteral("09:05 新闻")), -1);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(current(), QStringLiteral("昨天的页面"));  // the next entry, past the day title
    show("browser-library-keyboard-removed");
}

TEST_F(BrowserLibraryPageTest, EachRowReadsAsItsTitleAndAddress) {
    seedHistory();
    bookmark("https://a.cn/", "甲");
    build();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("书签"));
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i)) names << child->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("甲，a.cn"))) << names.join(QStringLiteral(" | ")).toStdString();
    QTest::mouseClick(page->sectionButton(BrowserLibrarySection::History), Qt::LeftButton);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("历史记录"));
    names.clear();
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i)) names << child->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("新闻，example.com/news")))
        << names.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace qiv::test
