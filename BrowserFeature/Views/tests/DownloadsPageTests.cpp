#include "BrowserFeature/Rules/BrowserCalendarText.h"
#include "BrowserFeature/Views/Pages/Downloads/ProgressTrack.h"
#include "BrowserFeature/Views/Pages/Downloads/StorageCard.h"
#include "BrowserFeature/Views/tests/DownloadsPageFixture.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "TestSupport/ModelNotices.h"
#include "TestSupport/Patience.h"

#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QScrollBar>

namespace qiv::test {
namespace {

const QString gone = QStringLiteral("文件已删除");
const QString reveal = QStringLiteral("在文件管理器中显示");

BrowserDownloadItem record(BrowserDownloadItem::State state, std::int64_t total, std::int64_t received,
                           const char* name = "a.pdf", bool withSource = true, bool canResume = false) {
    return BrowserDownloadItem("x", name, QUrl::fromLocalFile(QStringLiteral("/tmp/") + name),
                               withSource ? std::optional<QUrl>(QUrl("https://example.com/a")) : std::nullopt,
                               "example.com", std::nullopt, total, received, std::move(state), canResume, Date(),
                               std::nullopt, false);
}

TEST(DownloadEntryRulesTest, StatusMarkAndBar) {
    using State = BrowserDownloadItem::State;
    const struct {
        State state;
        std::int64_t total, received;
        const char* mark;  // "" for none
        double bar;
    } rows[] = {
        {State::downloading(), -1, 500, "", 0.15},      // unknown size: still segment, no percentage
        {State::downloading(), 0, 500, "", 0.15},       // zero size is unknown too
        {State::paused(), -1, 500, "已暂停", 0.02},     // paused unknown: a sliver in the warning colour
        {State::downloading(), 1000, 0, "0%", 0.02},    // started: a sliver
        {State::downloading(), 1000, 1500, "100%", 1},  // more than announced
        {State::downloading(), 1000, 999, "99%", 0.999},
        {State::downloading(), 100, 29, "29%", 0.29},  // not 28 through a binary fraction
        {State::paused(), 1000, 500, "已暂停", 0.5},
    };
    for (const auto& row : rows) {
        const auto item = record(row.state, row.total, row.received);
        const auto mark = BrowserDownloadListModel::statusMark(item);
        EXPECT_EQ(mark.value_or(QString()), QString::fromUtf8(row.mark)) << row.total << " " << row.received;
        const bool paused = row.state == State::paused();
        EXPECT_DOUBLE_EQ(ProgressTrack::barFactor(BrowserDownloadListModel::fraction(item),
                                                  BrowserDownloadListModel::indeterminate(item) && !paused),
                         row.bar)
            << row.total << " " << row.received;
    }
}

TEST(DownloadEntryRulesTest, OneActionPerEndedState) {
    using State = BrowserDownloadItem::State;
    using Action = BrowserDownloadListRow::Action;
    const struct {
        BrowserDownloadItem item;
        bool missing;
        Action action;
    } rows[] = {
        {record(State::completed(), 10, 10, "a.pdf"), false, Action::Open},
        {record(State::completed(), 10, 10, "a.pdf"), true, Action::MissingMark},
        {record(State::completed(), 10, 10, "setup.SH"), false, Action::Reveal},
        {record(State::completed(), 10, 10, "x.AppImage"), false, Action::Reveal},
        {record(State::completed(), 10, 10, "a.deb"), false, Action::Reveal},
        {record(State::completed(), 10, 10, "setup.sh"), true, Action::MissingMark},
        {record(State::failed("网络错误"), 10, 5, "a.pdf", true), false, Action::Retry},
        {record(State::failed("网络错误"), 10, 5, "a.pdf", false), false, Action::None},
        {record(State::failed("网络错误"), 10, 5, "a.pdf", false, true), false, Action::Retry},
        {record(State::cancelled(), 10, 5, "a.pdf", true), false, Action::Retry},
        {record(State::cancelled(), 10, 5, "a.pdf", false), false, Action::None},
        {record(State::downloading(), 10, 5), false, Action::None},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BrowserDownloadListModel::action(row.item, row.missing), row.action)
            << row.item.fileName << " " << row.missing;
    EXPECT_EQ(BrowserDownloadListModel::actionTitle(Action::Reveal), reveal);
}

TEST(DownloadsPageTextTest, EmptyStateTexts) {
    using F = BrowserDownloadFilter;
    const struct {
        bool hasRecords;
        const char* query;
        F filter;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {true, "zz", F::All, "没有找到相关内容", "在网页中点击下载链接即可保存"},
        {true, "zz", F::Image, "没有找到相关内容", "试试其他分类，或在网页中下载文件"},
        {true, " \t ", F::Video, "暂无视频文件", "试试其他分类，或在网页中下载文件"},
        {true, "", F::PackageOrArchive, "暂无安装包 / 压缩包文件", "试试其他分类，或在网页中下载文件"},
        {true, "", F::All, "暂无下载文件", "在网页中点击下载链接即可保存"},
        {false, "zz", F::Video, "暂无下载文件", "在网页中点击下载链接即可保存"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(BrowserDownloadsPage::emptyTitle(row.hasRecords, QString::fromUtf8(row.query), row.filter),
                  QString::fromUtf8(row.title));
        EXPECT_EQ(BrowserDownloadsPage::emptySubtitle(row.hasRecords, row.filter), QString::fromUtf8(row.subtitle));
    }
}

TEST(DownloadsPageTextTest, StorageSummary) {
    EXPECT_EQ(StorageCard::summary(0, std::nullopt), QStringLiteral("已用 0 字节"));
    EXPECT_EQ(StorageCard::summary(1536, 2'000'000'000), QStringLiteral("已用 1.5 KB · 磁盘剩余 2 GB"));
    EXPECT_EQ(StorageCard::summary(999'999, 1000), QStringLiteral("已用 1000 KB · 磁盘剩余 1 KB"));
}

class DownloadsPageTest : public DownloadsPageFixture {};

TEST_F(DownloadsPageTest, EmptyNormalWindow) {
    start();
    EXPECT_EQ(filterTitles(),
              (QStringList{"全部，0 个", "视频，0 个", "文档，0 个", "图片，0 个", "安装包 / 压缩包，0 个"}));
    EXPECT_TRUE(page->filterRows().front()->isChecked());
    EXPECT_EQ(childText("emptyTitle"), QStringLiteral("暂无下载文件"));
    EXPECT_EQ(childText("emptySubtitle"), QStringLiteral("在网页中点击下载链接即可保存"));
    EXPECT_FALSE(page->clearButton()->isEnabled());
    ASSERT_NE(page->storageCard(), nullptr);
    EXPECT_EQ(page->openFolderButton()->text(), QStringLiteral("在文件管理器中打开"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索下载内容"));
    showAndGrab(*page, QStringLiteral("downloads-empty"));
    // The list lies on the page's own colour.
    EXPECT_EQ(pixel(*page, QPointF(page->width() - 40, page->height() - 40)),
              BrowserPalette::light().chromeBackground.color());
    QTest::mouseClick(page->openFolderButton(), Qt::LeftButton);
    EXPECT_EQ(files.openedFolders, (std::vector<std::string>{downloads().string()}));
}

// Without a file manager the header's "在文件管理器中打开" answers as a row's
// "在文件管理器中显示" does: the window says where to look, in either scope.
TEST_F(DownloadsPageTest, TheHeadersOpenFolderAnswersWithoutAFileManagerAsARowDoes) {
    for (const BrowserScope scope : {BrowserScope::Normal, BrowserScope::Incognito}) {
        SCOPED_TRACE(int(scope));
        // The former window's page, session and centre go first, in the order they were made backwards.
        page.reset();
        session.reset();
        center.reset();
        store.reset();
        start({}, scope);
        files.fileManager = false;
        showAndGrab(*page, QStringLiteral("downloads-open-folder-%1").arg(int(scope)));
        const QString expected =
            QStringLiteral("未找到文件管理器，请手动打开：") + QString::fromStdString(downloads().string());
        EXPECT_TRUE(notice().isEmpty());
        QTest::mouseClick(page->openFolderButton(), Qt::LeftButton);
        EXPECT_EQ(notice(), expected) << "said in this page's window";
        files.fileManager = true;
    }
}

TEST_F(DownloadsPageTest, FiltersAndSearchNarrowTheList) {
    start({stored("v", "movie.mp4", State::completed(), "video.example"),
           stored("d", "report.pdf", State::completed(), "Docs.Example"),
           stored("i", "photo.png", State::completed(), "img.example"),
           stored("z", "tool.zip", State::completed(), "files.example"),
           stored("o", "misc.xyz", State::completed(), "files.example")});
    EXPECT_EQ(filterTitles(), (QStringList{"全部，5 个", "视频，1 个", "文档，1 个", "图片，1 个",
                                           "安装包 / 压缩包，1 个", "其他，1 个"}));
    const struct {
        const char* filter;
        const char* query;
        QStringList names;
        const char* emptyTitle;
        const char* emptySubtitle;
    } rows[] = {
        {"全部", "", {"movie.mp4", "report.pdf", "photo.png", "tool.zip", "misc.xyz"}, "", ""},
        {"文档", "", {"report.pdf"}, "", ""},
        {"安装包 / 压缩包", "", {"tool.zip"}, "", ""},
        {"全部", "docs.EXAMPLE", {"report.pdf"}, "", ""},  // the host, whatever the case
        {"全部", "PHOTO", {"photo.png"}, "", ""},
        {"全部", "   ", {"movie.mp4", "report.pdf", "photo.png", "tool.zip", "misc.xyz"}, "", ""},
        {"全部", "nothing", {}, "没有找到相关内容", "在网页中点击下载链接即可保存"},
        {"图片", "report", {}, "没有找到相关内容", "试试其他分类，或在网页中下载文件"},
    };
    for (const auto& row : rows) {
        clickFilter(QString::fromUtf8(row.filter));
        page->searchField()->clear();
        QTest::keyClicks(page->searchField(), QString::fromUtf8(row.query));
        EXPECT_EQ(listedNames(), row.names) << row.filter << " '" << row.query << "'";
        EXPECT_EQ(childText("emptyTitle"), QString::fromUtf8(row.emptyTitle)) << row.filter << " " << row.query;
        EXPECT_EQ(childText("emptySubtitle"), QString::fromUtf8(row.emptySubtitle)) << row.filter << " " << row.query;
    }
    page->searchField()->clear();

    // The last video goes: its filter stays offered and shows its empty text.
    clickFilter(QStringLiteral("视频"));
    center->removeRecord("v");
    EXPECT_EQ(childText("emptyTitle"), QStringLiteral("暂无视频文件"));
    EXPECT_EQ(childText("emptySubtitle"), QStringLiteral("试试其他分类，或在网页中下载文件"));
    // The last other one goes: its row goes, the chosen filter stays.
    clickFilter(QStringLiteral("其他"));
    center->removeRecord("o");
    EXPECT_EQ(filterTitles().size(), 5);
    EXPECT_EQ(page->filter(), BrowserDownloadFilter::Other);
    EXPECT_EQ(childText("emptyTitle"), QStringLiteral("暂无其他文件"));
    for (auto* filterRow : page->filterRows()) EXPECT_FALSE(filterRow->isChecked()) << filterRow->text().toStdString();
}

TEST_F(DownloadsPageTest, ARowOrCardPerStateWithItsAction) {
    start({stored("done", "a.pdf", State::completed()), stored("sh", "setup.sh", State::completed()),
           stored("gone", "old.pdf", State::completed(), "example.com", true, 1000, false),
           stored("failed", "f.pdf", State::failed("网络已断开，下载失败")),
           stored("lost", "n.pdf", State::cancelled(), "example.com", false)});
    running("run", "big.mp4", 400, 1000);
    running("held", "held.zip", 300, 1000);
    center->downloadDidPause("held", true);
    EXPECT_EQ(listedNames(), (QStringList{"held.zip", "big.mp4", "a.pdf", "setup.sh", "old.pdf", "f.pdf", "n.pdf"}));
    EXPECT_EQ(childText("sectionTitle"), QStringLiteral("正在下载 · 2"));

    // Cards: pause or resume, and cancel.
    ASSERT_NE(card("run"), nullptr);
    EXPECT_EQ(buttons("run"), (QStringList{"暂停", "取消"}));
    EXPECT_EQ(card("run")->statusMark, QStringLiteral("40%"));
    ASSERT_NE(card("held"), nullptr);
    EXPECT_EQ(buttons("held"), (QStringList{"继续", "取消"}));
    EXPECT_EQ(card("held")->statusMark, QStringLiteral("已暂停"));
    EXPECT_TRUE(card("held")->paused);
    click("run", QStringLiteral("暂停"));
    EXPECT_EQ(driver->calls.back(), "pause run");
    click("held", QStringLiteral("继续"));
    EXPECT_EQ(center->item("held")->state, State::downloading());
    click("run", QStringLiteral("取消"));
    EXPECT_EQ(center->item("run")->state, State::cancelled());
    ASSERT_NE(row("run"), nullptr);  // an ended download becomes a row

    // Rows: one action each.
    const struct {
        const char* id;
        const char* shown;  // "" for none
    } rows[] = {
        {"done", "打开"}, {"sh", "在文件管理器中显示"}, {"gone", "文件已删除"}, {"failed", "重试"}, {"lost", ""}};
    for (const auto& expected : rows) {
        ASSERT_NE(row(expected.id), nullptr) << expected.id;
        EXPECT_EQ(buttons(expected.id),
                  *expected.shown ? QStringList{QString::fromUtf8(expected.shown)} : QStringList())
            << expected.id;
    }
    EXPECT_EQ(row("gone")->detail, QStringLiteral("文件已删除 · example.com"));
    EXPECT_EQ(page->listModel().indexOf("done").data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("a.pdf，1 KB · example.com · ") +
                  BrowserCalendarText::timeText(clock.now(), QTimeZone::systemTimeZone()));

    click("done", QStringLiteral("打开"));
    EXPECT_EQ(files.opened, (std::vector<std::string>{(downloads() / "a.pdf").string()}));
    click("sh", reveal);
    EXPECT_EQ(files.revealed, (std::vector<std::string>{(downloads() / "setup.sh").string()}));
    click("gone", gone);
    EXPECT_EQ(notice(), QStringLiteral("文件已不存在"));
    driver->calls.clear();
    click("failed", QStringLiteral("重试"));
    ASSERT_FALSE(driver->calls.empty());
    EXPECT_EQ(driver->calls.back().rfind("restart failed https://example.com/f/f.pdf", 0), 0u) << driver->calls.back();
    EXPECT_EQ(files.opened.size(), 1u);
}

TEST_F(DownloadsPageTest, DividersBetweenTheRowsOfADay) {
    start({stored("a", "a.pdf", State::completed()), stored("b", "b.pdf", State::completed()),
           stored("c", "c.pdf", State::completed())});
    std::vector<bool> dividers;
    for (const auto& line : page->listModel().rows())
        if (line.kind == Row::Kind::Ended) dividers.push_back(line.showsDivider);
    EXPECT_EQ(dividers, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(childText("sectionTitle"), QStringLiteral("今天"));
}

TEST_F(DownloadsPageTest, ADangerousFileIsRevealedNeverOpened) {
    start({stored("sh", "setup.sh", State::completed()), stored("img", "x.AppImage", State::completed())});
    page->show();
    for (const char* id : {"sh", "img"}) {
        ASSERT_NE(row(id), nullptr);
        EXPECT_FALSE(buttons(id).contains(QStringLiteral("打开")));
        const QRect entry = lineRect(id);
        QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {}, QPoint(entry.center().x(), entry.top() + 30));
        trigger(*menu(id), QStringLiteral("打开"));
    }
    const auto sh = (downloads() / "setup.sh").string();
    const auto img = (downloads() / "x.AppImage").string();
    EXPECT_EQ(files.revealed, (std::vector<std::string>{sh, sh, img, img}));
    EXPECT_TRUE(files.opened.empty());
}

TEST_F(DownloadsPageTest, DoubleClickOpensOnlyAFinishedFile) {
    start({stored("done", "a.pdf", State::completed()), stored("failed", "f.pdf", State::failed("下载失败")),
           stored("gone", "old.pdf", State::completed(), "example.com", true, 1000, false)});
    page->show();
    for (const char* id : {"done", "failed", "gone"}) {
        ASSERT_NE(row(id), nullptr) << id;
        const QRect entry = lineRect(id);
        QTest::mouseDClick(page->list()->viewport(), Qt::LeftButton, {},
                           QPoint(entry.left() + entry.width() / 3, entry.top() + 30));
    }
    EXPECT_EQ(files.opened, (std::vector<std::string>{(downloads() / "a.pdf").string()}));
    EXPECT_EQ(notice(), QStringLiteral("文件已不存在"));  // the missing one was checked again
}

TEST_F(DownloadsPageTest, DragCarriesOnlyAPresentFinishedFile) {
    start({stored("done", "a.pdf", State::completed()), stored("failed", "f.pdf", State::failed("下载失败")),
           stored("gone", "old.pdf", State::completed(), "example.com", true, 1000, false)});
    EXPECT_EQ(row("done")->dragURL, fileURL("a.pdf"));
    EXPECT_EQ(row("failed")->dragURL, std::nullopt);
    EXPECT_EQ(row("gone")->dragURL, std::nullopt);
}

TEST_F(DownloadsPageTest, ContextMenus) {
    start({stored("done", "a.pdf", State::completed()),
           stored("gone", "old.pdf", State::completed(), "example.com", true, 1000, false)});
    running("run", "big.mp4", 400, 1000);
    EXPECT_EQ(menuTexts(*menu("done")),
              (QStringList{"打开", "在文件管理器中显示", "拷贝下载链接", "-", "删除记录", "删除文件…"}));
    EXPECT_EQ(menuTexts(*menu("gone")), (QStringList{"打开", "在文件管理器中显示", "拷贝下载链接", "-", "删除记录"}));
    EXPECT_EQ(menuTexts(*menu("run")), (QStringList{"拷贝下载链接", "-", "删除记录"}));
    EXPECT_EQ(menu("unknown"), nullptr);

    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    trigger(*menu("done"), QStringLiteral("拷贝下载链接"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/f/a.pdf"));
    EXPECT_EQ(notice(), QStringLiteral("链接已复制"));

    trigger(*menu("done"), QStringLiteral("在文件管理器中显示"));
    EXPECT_EQ(files.revealed, (std::vector<std::string>{(downloads() / "a.pdf").string()}));
    trigger(*menu("gone"), QStringLiteral("删除记录"));
    EXPECT_EQ(center->item("gone"), nullptr);
    EXPECT_EQ(listedNames(), (QStringList{"big.mp4", "a.pdf"}));
}

TEST_F(DownloadsPageTest, ARightClickOnAnEntryShowsItsMenu) {
    start({stored("done", "a.pdf", State::completed())});
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    ASSERT_NE(row("done"), nullptr);
    QWidget* entry = page->list()->viewport();
    const QPoint at(lineRect("done").left() + lineRect("done").width() / 3, lineRect("done").top() + 30);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, entry->mapToGlobal(at));
    QCoreApplication::sendEvent(entry, &event);
    QMenu* shown = nullptr;
    for (auto* candidate : page->findChildren<QMenu*>())
        if (candidate->isVisible()) shown = candidate;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(menuTexts(*shown),
              (QStringList{"打开", "在文件管理器中显示", "拷贝下载链接", "-", "删除记录", "删除文件…"}));
    shown->close();
}

TEST_F(DownloadsPageTest, ARunningDownloadWithoutSourceOffersOnlyRemoval) {
    start();
    BrowserDownloadRequest request;
    request.id = "blob";
    request.scope = BrowserScope::Normal;
    request.suggestedName = "data.bin";
    request.expectedBytes = -1;
    auto answer = center->requestDestination(request);
    center->confirmDownload("blob");
    ASSERT_TRUE(runTask(std::move(answer)).has_value());
    EXPECT_EQ(menuTexts(*menu("blob")), (QStringList{"-", "删除记录"}));
    EXPECT_EQ(card("blob")->statusMark, std::nullopt);  // unknown size
}

TEST_F(DownloadsPageTest, ClearingAllIsConfirmed) {
    start({stored("done", "a.pdf", State::completed()), stored("failed", "f.pdf", State::failed("下载失败"))});
    running("run", "big.mp4", 400, 1000);
    running("private", "p.pdf", 1000, 1000, BrowserScope::Incognito);
    center->downloadDidFinish("private");
    ASSERT_TRUE(page->clearButton()->isEnabled());

    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("清除全部下载记录？"));
    EXPECT_EQ(asked[0].message, QStringLiteral("只清除列表中的记录，已下载的文件会保留；正在下载的任务不受影响。"));
    EXPECT_EQ(asked[0].action, QStringLiteral("清除"));
    EXPECT_EQ(center->items(BrowserScope::Normal).size(), 3u);  // cancelled: nothing

    accept = true;
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    EXPECT_EQ(listedNames(), (QStringList{"big.mp4"}));
    EXPECT_TRUE(std::filesystem::exists(downloads() / "a.pdf"));  // files stay
    EXPECT_EQ(center->items(BrowserScope::Incognito).size(), 1u);
    EXPECT_FALSE(page->clearButton()->isEnabled());  // only a running one is left
}

TEST_F(DownloadsPageTest, DeletingAFileIsConfirmed) {
    start({stored("done", "a.pdf", State::completed())});
    trigger(*menu("done"), QStringLiteral("删除文件…"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("删除文件？"));
    EXPECT_EQ(asked[0].message, QStringLiteral("「\u2068a.pdf\u2069」将移到回收站，并从下载列表中删除。"));
    EXPECT_EQ(asked[0].action, QStringLiteral("删除"));
    EXPECT_TRUE(std::filesystem::exists(downloads() / "a.pdf"));
    EXPECT_NE(center->item("done"), nullptr);

    accept = true;
    trigger(*menu("done"), QStringLiteral("删除文件…"));
    EXPECT_EQ(files.trashed, (std::vector<std::string>{(downloads() / "a.pdf").string()}));
    EXPECT_EQ(center->item("done"), nullptr);
}

TEST_F(DownloadsPageTest, TheDesktopAlertAsksWithThePagesTexts) {
    start({stored("done", "a.pdf", State::completed())});
    page->setConfirm(BrowserDownloadsPage::confirmWithMessageBox);
    page->show();
    for (const char* answer : {"取消", "清除"}) {
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        QMessageBox* alert = nullptr;
        for (auto* candidate : page->findChildren<QMessageBox*>())
            if (candidate->isVisible()) alert = candidate;
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), QStringLiteral("清除全部下载记录？"));
        EXPECT_EQ(alert->informativeText(),
                  QStringLiteral("只清除列表中的记录，已下载的文件会保留；正在下载的任务不受影响。"));
        QAbstractButton* chosen = nullptr;
        for (auto* candidate : alert->buttons())
            if (candidate->text() == QString::fromUtf8(answer)) chosen = candidate;
        ASSERT_NE(chosen, nullptr) << answer;
        QTest::mouseClick(chosen, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(center->items(BrowserScope::Normal).empty(), QString::fromUtf8(answer) == QStringLiteral("清除"))
            << answer;
    }
}

// The file name in the delete question comes from the server: both texts of
// the alert show it as written.
TEST_F(DownloadsPageTest, TheDesktopAlertShowsAFileNameAsWritten) {
    const std::string name = "<img src=\"/dev/zero\">.pdf";
    start({stored("done", name, State::completed())});
    QWidget parent;
    BrowserDownloadsPage::confirmWithMessageBox(&parent, BrowserDownloadsPage::deleteConfirmation(name), [] {});
    auto* alert = parent.findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    for (const char* labelName : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        SCOPED_TRACE(labelName);
        auto* label = alert->findChild<QLabel*>(QString::fromLatin1(labelName));
        if (!label) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE((alert->text() + alert->informativeText()).contains(QString::fromStdString(name)));
    delete alert;
}

TEST_F(DownloadsPageTest, StorageCardUsedAndFreeLine) {
    files.capacity = 2'000'000'000;
    start({stored("doc", "a.pdf", State::completed(), "example.com", true, 1536),
           stored("gone", "b.mp4", State::completed(), "example.com", true, 5000, false),
           stored("failed", "c.zip", State::failed("下载失败"))});
    running("private", "p.pdf", 1000, 1000, BrowserScope::Incognito);
    center->downloadDidFinish("private");
    StorageCard& card = *page->storageCard();
    // Neither the missing file, the failed one nor the incognito one counts.
    EXPECT_EQ(card.summaryLabel()->text(), QStringLiteral("已用 1.5 KB · 磁盘剩余 2 GB"));
    EXPECT_EQ(card.folderLabel()->text(), QStringLiteral("~/下载（Downloads）"));

    files.capacity.reset();
    center->removeRecord("failed");
    EXPECT_EQ(card.summaryLabel()->text(), QStringLiteral("已用 1.5 KB"));
    center->removeRecord("doc");
    EXPECT_EQ(card.summaryLabel()->text(), QStringLiteral("已用 0 字节"));
}

TEST_F(DownloadsPageTest, StorageCardChangesTheFolderThroughTheCentre) {
    start();
    StorageCard& card = *page->storageCard();
    const auto chosen = folder.path() / "Elsewhere";
    const auto locked = folder.path() / "Locked";
    std::filesystem::create_directories(chosen);
    std::filesystem::create_directories(locked);
    files.unusable.insert(locked.string());
    std::vector<QUrl> starts;
    std::optional<QUrl> answer;
    card.setChooser([&](QWidget*, const QUrl& start) {
        starts.push_back(start);
        return answer;
    });

    QTest::mouseClick(card.changeButton(), Qt::LeftButton);  // cancelled
    EXPECT_EQ(center->state().directory, QUrl::fromLocalFile(QString::fromStdString(downloads().string())));
    answer = QUrl::fromLocalFile(QString::fromStdString(locked.string()));
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    EXPECT_EQ(notice(), QStringLiteral("无法使用该位置，请选择其他文件夹"));
    EXPECT_EQ(card.folderLabel()->text(), QStringLiteral("~/下载（Downloads）"));
    answer = QUrl::fromLocalFile(QString::fromStdString(chosen.string()));
    QTest::mouseClick(card.changeButton(), Qt::LeftButton);
    EXPECT_EQ(center->state().directory, *answer);
    EXPECT_EQ(card.folderLabel()->text(), QString::fromStdString(chosen.string()));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0], QUrl::fromLocalFile(QString::fromStdString(downloads().string())));
}

TEST_F(DownloadsPageTest, IncognitoWindowShowsItsOwnRecordsAndTheNote) {
    start({stored("done", "a.pdf", State::completed())}, BrowserScope::Incognito);
    running("private", "p.pdf", 1000, 1000, BrowserScope::Incognito);
    center->downloadDidFinish("private");
    running("live", "clip.mp4", 250, 1000, BrowserScope::Incognito);
    EXPECT_EQ(page->storageCard(), nullptr);
    EXPECT_TRUE(showsText(*page, QStringLiteral("关闭无痕窗口会清除这里的下载记录，已下载的文件会保留")));
    EXPECT_EQ(listedNames(), (QStringList{"clip.mp4", "p.pdf"}));
    EXPECT_EQ(filterTitles().front(), QStringLiteral("全部，2 个"));
    showAndGrab(*page, QStringLiteral("downloads-incognito"));
    EXPECT_EQ(pixel(*page, QPointF(5, 5)), BrowserPalette::incognito().chromeBackground.color());
}

TEST_F(DownloadsPageTest, ShowingThePageFindsFilesGoneMeanwhile) {
    start({stored("done", "a.pdf", State::completed())});
    std::filesystem::remove(downloads() / "a.pdf");
    EXPECT_EQ(buttons("done"), QStringList{QStringLiteral("打开")});
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    EXPECT_TRUE(row("done")->missing);
    EXPECT_EQ(buttons("done"), QStringList{gone});
    EXPECT_EQ(menuTexts(*menu("done")), (QStringList{"打开", "在文件管理器中显示", "拷贝下载链接", "-", "删除记录"}));
}

TEST_F(DownloadsPageTest, AChangeKeepsTheListWhereItWasScrolled) {
    std::vector<BrowserDownloadItem> records;
    for (int i = 0; i < 30; ++i)
        records.push_back(stored("r" + std::to_string(i), "file" + std::to_string(i) + ".pdf", State::completed()));
    start(std::move(records));
    running("run", "big.mp4", 100, 1000);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    QScrollBar* bar = page->listArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 600);
    bar->setValue(600);
    center->downloadDidProgress("run", 200, 1000);
    EXPECT_EQ(card("run")->statusMark, QStringLiteral("20%"));
    EXPECT_EQ(bar->value(), 600);
}

TEST_F(DownloadsPageTest, Screenshot) {
    files.capacity = 48'300'000'000;
    start({stored("done", "季度报告-最终版.pdf", State::completed(), "docs.example.com", true, 2'400'000),
           stored("sh", "install.sh", State::completed(), "get.example.org", true, 12'000),
           stored("gone", "old-photo.png", State::completed(), "img.example", true, 340'000, false),
           stored("failed", "dataset.tar.gz", State::failed("网络已断开，下载失败"), "data.example"),
           stored("z", "movie.mkv", State::completed(), "video.example", true, 700'000'000)});
    running("run", "system-image-24.04-amd64.iso", 1'200'000'000, 5'800'000'000);
    clock.advance(std::chrono::seconds(2));
    center->downloadDidProgress("run", 1'250'000'000, 5'800'000'000);
    running("held", "archive.zip", 300'000, 1'000'000);
    center->downloadDidPause("held", true);
    const QImage shot = showAndGrab(*page, QStringLiteral("downloads-page"));
    ASSERT_FALSE(shot.isNull());
    // The page's background and the side column's width.
    EXPECT_EQ(pixel(*page, QPointF(5, 5)), BrowserPalette::light().chromeBackground.color());
    EXPECT_EQ(page->storageCard()->mapTo(page.get(), QPoint(0, 0)).x(), 20);
    EXPECT_EQ(page->listArea()->mapTo(page.get(), QPoint(0, 0)).x(), 20 + 220 + 20);
    // The kind bar is nearly all video; the paused bar is in the warning colour.
    QWidget* bar = page->storageCard()->kindBar();
    EXPECT_TRUE(colorsClose(pixel(*page, bar->mapTo(page.get(), QPointF(bar->width() / 2, 3))),
                            QivColors::Components::FileTypeBadge::mp4.color(), 3));
    ASSERT_NE(card("held"), nullptr);
    const QRect track =
        DownloadRowDelegate::track(lineRect("held"), *card("held"), page->listModel().indexOf("held").row());
    QWidget* viewport = page->list()->viewport();
    EXPECT_TRUE(colorsClose(
        pixel(*page, viewport->mapTo(page.get(), QPointF(track.left() + track.width() * 0.1, track.top() + 3))),
        QivColors::Status::warning.color(), 3));
    EXPECT_TRUE(colorsClose(
        pixel(*page, viewport->mapTo(page.get(), QPointF(track.left() + track.width() * 0.6, track.top() + 3))),
        BrowserPalette::light().tabStripBackground.color(), 3));
}

}  // namespace
}  // namespace qiv::test

namespace qiv::test {
namespace {

// Real key events move the keyboard into the list; progress reports arrive
// while a row has it.
TEST_F(DownloadsPageTest, AProgressReportRedrawsOnlyItsRowAndTheKeyboardStaysWhereItWas) {
    std::vector<BrowserDownloadItem> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(stored("r" + std::to_string(i), "file" + std::to_string(i) + ".pdf", State::completed()));
    start(std::move(records));
    running("a", "alpha.iso", 100, 1000);
    running("b", "beta.iso", 200, 1000);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), qiv::test::patienceMs));
    DownloadListView* list = page->list();
    page->searchField()->setFocus(Qt::OtherFocusReason);
    for (int presses = 0; presses < 12 && QApplication::focusWidget() != list; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // The keyboard lands on the first download, past the section title, and moves on with the arrows.
    EXPECT_EQ(list->currentIndex(), page->listModel().indexOf("b"));
    QTest::keyClick(list, Qt::Key_Down);
    const QModelIndex a = page->listModel().indexOf("a");
    ASSERT_EQ(list->currentIndex(), a);
    ASSERT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{a});
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);  // nothing above but the title
    EXPECT_EQ(list->currentIndex(), page->listModel().indexOf("b"));
    QTest::keyClick(list, Qt::Key_Down);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 30);
    bar->setValue(30);
    // The focus ring on the current card.
    const QRect panel = DownloadRowDelegate::panel(list->visualRect(a), *page->list()->row(a), a.row());
    EXPECT_TRUE(colorsClose(pixel(*list->viewport(), QPointF(panel.left() + 1, panel.center().y())),
                            QivColors::Brand::focus.color(), 40));
    showAndGrab(*page, QStringLiteral("downloads-keyboard-before"));

    ModelNotices notices(page->listModel());
    const struct {
        const char* id;
        std::int64_t received;
        const char* mark;
        const char* shot;
    } reports[] = {{"a", 600, "60%", "downloads-keyboard-own-progress"},
                   {"b", 900, "90%", "downloads-keyboard-other-progress"}};
    for (const auto& report : reports) {
        const int row = page->listModel().indexOf(report.id).row();
        center->downloadDidProgress(report.id, report.received, 1000);
        QCoreApplication::processEvents();
        EXPECT_EQ(notices.take(), "change " + std::to_string(row) + "-" + std::to_string(row)) << report.id;
        EXPECT_EQ(card(report.id)->statusMark, QString::fromUtf8(report.mark));
        EXPECT_EQ(QApplication::focusWidget(), list) << report.id;
        EXPECT_EQ(list->currentIndex(), page->listModel().indexOf("a")) << report.id;
        EXPECT_EQ(list->selectionModel()->selectedIndexes(), QModelIndexList{page->listModel().indexOf("a")});
        EXPECT_EQ(bar->value(), 30) << report.id;
        showAndGrab(*page, QString::fromUtf8(report.shot));
    }
    // Return is the card's first button; Delete cancels a running download.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(driver->calls.back(), "pause a");
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(center->item("a")->state, State::cancelled());
    EXPECT_EQ(list->currentIndex(), page->listModel().indexOf("a"));  // moved to the ended rows with the keyboard
    EXPECT_EQ(QApplication::focusWidget(), list);
    // Delete removes an ended one's record; the keyboard goes to a neighbouring download.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(center->item("a"), nullptr);
    ASSERT_NE(page->list()->row(list->currentIndex()), nullptr);
    EXPECT_TRUE(page->list()->row(list->currentIndex())->isDownload());
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(DownloadsPageTest, TheListReadsToAccessibilityRowByRow) {
    start({stored("done", "a.pdf", State::completed())});
    running("run", "big.mp4", 400, 1000);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), qiv::test::patienceMs));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(page->list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("下载内容"));
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i)) names << child->text(QAccessible::Name);
    EXPECT_TRUE(
        names.contains(QStringLiteral("big.mp4，") + QString::fromStdString(center->detail(*center->item("run")))))
        << names.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("正在下载 · 1")));
}

}  // namespace
}  // namespace qiv::test
