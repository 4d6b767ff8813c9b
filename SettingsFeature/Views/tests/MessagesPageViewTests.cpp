#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivToast.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Messages/MessagesPageView.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace qiv {
namespace {

using test::ScriptedStep;

const Date messagesPageTestNow{std::chrono::milliseconds(1'749'988'800'000)};  // 2025-06-15T12:00:00Z

void messagesPageTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

OperationsContent messagesPageTestNotice(std::string id, int minutesAgo, OperationsNoticeCategory category,
                                         std::optional<bool> read, std::optional<std::string> link = std::nullopt) {
    OperationsContent notice;
    notice.id = std::move(id);
    notice.updatedAt = messagesPageTestNow - std::chrono::minutes(minutesAgo);
    notice.title = "通知 " + notice.id;
    notice.body = "第一行摘要\n第二行正文，说明这条通知的详情。";
    notice.read = read;
    notice.category = category;
    notice.link = std::move(link);
    return notice;
}

std::vector<OperationsContent> messagesPageTestNotices() {
    using C = OperationsNoticeCategory;
    return {
        messagesPageTestNotice("n1", 5, C::Membership, false, "divoza://nodes"),
        messagesPageTestNotice("n2", 90, C::Activity, true),
        messagesPageTestNotice("n3", 60 * 26, C::Node, std::nullopt, "https://example.com/news"),
        messagesPageTestNotice("n4", 60 * 24 * 40, C::Security, true),
        messagesPageTestNotice("n5", 60 * 24 * 400, C::Update, false, "   "),
        messagesPageTestNotice("n6", 60 * 24 * 41, C::System, true),
    };
}

class MessagesPageViewTest : public ::testing::Test {
protected:
    MessagesPageViewTest() : model(world.services()) {
        world.clock.setNow(messagesPageTestNow);
        model.setTimeZone(QTimeZone::utc());
        model.setPerform([this](const MessageLinkAction& action) { performed.push_back(action); });
    }
    ~MessagesPageViewTest() override {
        page.reset();
        messagesPageTestSettle();
    }

    ScriptedStep<OperationsContentPage> pageStep(std::vector<OperationsContent> items, std::string next = {}) {
        return {.value = OperationsContentPage{std::move(items), std::move(next)}};
    }

    // The page in a window of the given size, shown (which loads the first page).
    void open(QSize size, bool stacked = false) {
        page = std::make_unique<MessagesPageView>(model, stacked, clock);
        page->resize(size);
        page->show();
        // A window not yet exposed paints nothing, and the rows count their layouts as they paint.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get(), test::patienceMs));
        messagesPageTestSettle();
        page->rebuildNow();
    }
    QImage grab(const QString& name) {
        page->rebuildNow();
        QImage image = showAndGrab(*page, QStringLiteral("messages-page-") + name);
        return image;
    }
    template <class T>
    T* child(const QString& name) const {
        return page->findChild<T*>(name);
    }
    QRect placed(const QString& name) const {
        auto* widget = child<QWidget>(name);
        if (!widget) return {};
        return QRect(widget->mapTo(page.get(), QPoint()), widget->size());
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (auto* row : page->findChildren<MessageRow*>()) {
            if (row->isVisible()) ids.push_back(row->item().id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // A notice's row, the list scrolled until it is in sight; null when it is not listed.
    MessageRow* shownRow(const std::string& id) {
        MessagesRowList* list = page->rowList();
        if (!list) return nullptr;
        MessageRow* row = list->scrollTo(QString::fromStdString(id));
        messagesPageTestSettle();
        return row;
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        messagesPageTestSettle();
        page->rebuildNow();
    }

    test::ScriptedSettingsWorld world;
    test::ManualClock clock;
    MessagesModel model;
    std::unique_ptr<MessagesPageView> page;
    std::vector<MessageLinkAction> performed;
};

// A title and a body of one unbroken word each wrap inside the detail card
// instead of running off it; a title's direction override is dropped in the
// row and in the detail.
TEST_F(MessagesPageViewTest, LongUnbrokenTextWrapsInsideTheDetailCard) {
    OperationsContent notice = messagesPageTestNotice("long", 5, OperationsNoticeCategory::System, true);
    notice.title = "\u202Etxt.exe" + std::string(160, 'T');
    notice.body = "https://example.com/" + std::string(900, 'b') + "\n第二行";
    world.operations->contentSteps.push_back(pageStep({notice}));
    open(QSize(1000, 640));
    click(child<MessageRow>(QStringLiteral("messageRow-long")));
    ASSERT_EQ(model.selectedId(), "long");
    page->rebuildNow();
    messagesPageTestSettle();
    grab(QStringLiteral("long-unbroken"));

    const QRect card = placed(QStringLiteral("messagesDetail"));
    ASSERT_EQ(card, QRect(420, 0, 580, 640));
    auto* title = child<QLabel>(QStringLiteral("messageDetailTitle"));
    auto* body = child<QLabel>(QStringLiteral("messageDetailBody"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(title->text(), QString::fromStdString("txt.exe" + std::string(160, 'T')));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(body->textFormat(), Qt::PlainText);
    for (const QString& name : {QStringLiteral("messageDetailTitle"), QStringLiteral("messageDetailBody")}) {
        SCOPED_TRACE(name.toStdString());
        const QRect placedText = placed(name);
        EXPECT_GE(placedText.left(), card.left() + 32);
        EXPECT_LE(placedText.right(), card.right() - 32 + 1);
        // Wrapped: several lines high, and drawn down to its last line.
        auto* label = child<QLabel>(name);
        EXPECT_GT(placedText.height(), 3 * QFontMetrics(label->font()).height());
        const QImage drawn = label->grab().toImage();
        const QColor paper = drawn.pixelColor(0, 0);
        bool inkInLastLine = false;
        const int lastLine = drawn.height() - int(QFontMetrics(label->font()).height() * drawn.devicePixelRatio());
        for (int y = std::max(0, lastLine); y < drawn.height() && !inkInLastLine; ++y) {
            for (int x = 0; x < drawn.width() && !inkInLastLine; ++x) {
                const QColor at = drawn.pixelColor(x, y);
                inkInLastLine = std::abs(at.lightness() - paper.lightness()) > 60;
            }
        }
        EXPECT_TRUE(inkInLastLine) << "the text stops before the label's last line";
    }
    EXPECT_EQ(child<MessageRow>(QStringLiteral("messageRow-long"))->accessibleName().left(8),
              QStringLiteral("txt.exeT"));
}

// A huge notice opens cut to the model's bounds, saying so at the end of its
// title and body, and each text is laid out once for the card's width: a click
// in it and repaints lay out nothing again.
TEST_F(MessagesPageViewTest, AHugeNoticeOpensCutAndIsLaidOutOnce) {
    OperationsContent notice = messagesPageTestNotice("huge", 5, OperationsNoticeCategory::System, true);
    notice.title = std::string(5000, 'T');
    notice.body = std::string(100000, 'b');
    world.operations->contentSteps.push_back(pageStep({notice}));
    open(QSize(1000, 640));
    click(child<MessageRow>(QStringLiteral("messageRow-huge")));
    ASSERT_EQ(model.selectedId(), "huge");
    page->rebuildNow();
    messagesPageTestSettle();
    grab(QStringLiteral("huge-cut"));

    const struct {
        const char* name;
        qsizetype kept;
        QString note;
    } texts[] = {
        {"messageDetailTitle", MessagesModel::titleBound.characters, QStringLiteral("…（标题过长，已截断）")},
        {"messageDetailBody", MessagesModel::bodyBound.characters, QStringLiteral("…（内容过长，已截断）")},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        auto* label = dynamic_cast<QivBreakingLabel*>(child<QLabel>(QString::fromLatin1(text.name)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().size(), text.kept + text.note.size());
        EXPECT_TRUE(label->text().endsWith(text.note));
        const int layouts = label->layoutCount();
        EXPECT_LE(layouts, 4) << "the card's width and the sizes a layout pass tries";
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
        for (int i = 0; i < 3; ++i) label->repaint();
        messagesPageTestSettle();
        EXPECT_EQ(label->layoutCount(), layouts);
    }
}

// Two columns: the 400-wide list and the detail beside it; a row's click
// selects and marks it read, the detail shows its time, title, body and the
// link control, which hands the link's action on.
TEST_F(MessagesPageViewTest, ListAndDetailSideBySide) {
    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices(), "c2"));
    open(QSize(1000, 640));
    ASSERT_EQ(model.loadState(), MessagesModel::LoadState::loaded());
    grab(QStringLiteral("list"));

    EXPECT_EQ(placed(QStringLiteral("messagesList")), QRect(0, 0, 400, 640));
    EXPECT_EQ(placed(QStringLiteral("messagesDetail")), QRect(420, 0, 580, 640));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6"}));
    auto* first = child<MessageRow>(QStringLiteral("messageRow-n1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height(), 64);
    EXPECT_EQ(first->accessibleName(), QStringLiteral("未读，通知 n1，11:55"));
    EXPECT_EQ(child<MessageRow>(QStringLiteral("messageRow-n2"))->accessibleName(), QStringLiteral("通知 n2，10:30"));
    EXPECT_EQ(child<MessageRow>(QStringLiteral("messageRow-n3"))->accessibleName(),
              QStringLiteral("未读，通知 n3，昨天"))
        << "an absent read flag is unread";
    EXPECT_NE(child<QWidget>(QStringLiteral("messageDetailPlaceholder")), nullptr);
    auto* markAll = child<SettingsButton>(QStringLiteral("messagesMarkAll"));
    EXPECT_EQ(markAll->text(), QStringLiteral("本页全部已读"));
    EXPECT_TRUE(markAll->isEnabled());
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("messagesLoadMore"))->text(), QStringLiteral("加载更多"));

    world.operations->readSteps.push_back({});
    click(first);
    EXPECT_EQ(model.selectedId(), "n1");
    ASSERT_EQ(world.operations->readCalls.size(), 1u);
    EXPECT_TRUE(child<MessageRow>(QStringLiteral("messageRow-n1"))->selected());
    EXPECT_EQ(child<MessageRow>(QStringLiteral("messageRow-n1"))->accessibleName(), QStringLiteral("通知 n1，11:55"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("messageDetailTime"))->text(), QStringLiteral("2025-06-15 11:55"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("messageDetailTitle"))->text(), QStringLiteral("通知 n1"));
    EXPECT_EQ(placed(QStringLiteral("messageDetailTime")).topLeft(), QPoint(420 + 32, 32));
    auto* link = child<SettingsButton>(QStringLiteral("messageDetailLink"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("查看详情"));
    EXPECT_EQ(link->size(), QSize(200, 44));
    grab(QStringLiteral("detail"));
    click(link);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0], MessageLinkAction::frame(DesignFrame::M03));

    // A blank link gives no link control.
    world.operations->readSteps.push_back({});
    click(child<MessageRow>(QStringLiteral("messageRow-n5")));
    EXPECT_EQ(model.selectedId(), "n5");
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("messageDetailLink")), nullptr);
}

// The tabs filter locally; a filter that hides every loaded notice says so
// and still offers the next page; while marking all, the tabs and the
// control are disabled and the control says so.
TEST_F(MessagesPageViewTest, FilterTabs) {
    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices(), "c2"));
    open(QSize(1000, 640));
    auto* all = child<QAbstractButton>(QStringLiteral("messagesTab-all"));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->property("selected").toBool());
    const std::vector<std::pair<QString, QString>> titles{
        {"all", "全部"},          {"membership", "会员"}, {"activity", "活动"}, {"node", "线路"},
        {"security", "账号安全"}, {"update", "更新"},     {"system", "系统"}};
    int previousRight = -1;
    for (const auto& [wire, text] : titles) {
        const QRect tab = placed(QStringLiteral("messagesTab-") + wire);
        EXPECT_EQ(child<QAbstractButton>(QStringLiteral("messagesTab-") + wire)->text(), text);
        EXPECT_EQ(tab.height(), 27);
        if (previousRight >= 0) EXPECT_EQ(tab.left(), previousRight + 6) << wire.toStdString();
        previousRight = tab.right() + 1;
    }

    click(child<QAbstractButton>(QStringLiteral("messagesTab-node")));
    EXPECT_EQ(model.category(), OperationsNoticeCategory::Node);
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"n3"}));
    EXPECT_TRUE(child<QAbstractButton>(QStringLiteral("messagesTab-node"))->property("selected").toBool());
    EXPECT_FALSE(child<QAbstractButton>(QStringLiteral("messagesTab-all"))->property("selected").toBool());
    grab(QStringLiteral("filter-node"));

    // No loaded notice of the category: the note and the next page.
    OperationsContent only = messagesPageTestNotice("s1", 3, OperationsNoticeCategory::Security, false);
    model.reset();
    world.operations->contentSteps.push_back(pageStep({only}, "c2"));
    page->hide();
    page->show();
    messagesPageTestSettle();
    click(child<QAbstractButton>(QStringLiteral("messagesTab-update")));
    EXPECT_EQ(rowIds(), std::vector<std::string>{});
    auto* strip = child<QScrollArea>(QStringLiteral("messagesTabs"));
    auto* update = child<QWidget>(QStringLiteral("messagesTab-update"));
    EXPECT_TRUE(strip->viewport()->rect().contains(QRect(update->mapTo(strip->viewport(), QPoint()), update->size())))
        << "the selected tab is scrolled into view";
    ASSERT_NE(child<QLabel>(QStringLiteral("messagesFilteredEmpty")), nullptr);
    EXPECT_EQ(child<QLabel>(QStringLiteral("messagesFilteredEmpty"))->text(),
              QStringLiteral("当前已加载消息中暂无此类消息"));
    EXPECT_NE(child<SettingsButton>(QStringLiteral("messagesLoadMore")), nullptr);
    EXPECT_TRUE(child<SettingsButton>(QStringLiteral("messagesMarkAll"))->isEnabled())
        << "the unread notice of another category counts";
    grab(QStringLiteral("filter-none"));

    // Marking all: one request held open at the gate.
    OneShot<int> gate;
    world.operations->readSteps.push_back({.gate = gate});
    click(child<SettingsButton>(QStringLiteral("messagesMarkAll")));
    ASSERT_TRUE(model.markingAll());
    auto* markAll = child<SettingsButton>(QStringLiteral("messagesMarkAll"));
    EXPECT_EQ(markAll->text(), QStringLiteral("标记中…"));
    EXPECT_FALSE(markAll->isEnabled());
    for (const auto& entry : titles) {
        EXPECT_FALSE(child<QAbstractButton>(QStringLiteral("messagesTab-") + entry.first)->isEnabled());
    }
    grab(QStringLiteral("marking"));
    gate.resolve(0);
    messagesPageTestSettle();
    page->rebuildNow();
    EXPECT_FALSE(model.markingAll());
    ASSERT_NE(page->toast().view(), nullptr) << "the outcome shows as the toast";
    EXPECT_EQ(page->toast().text(), model.toast());
    clock.advance(std::chrono::seconds(3));
    messagesPageTestSettle();
    EXPECT_EQ(model.toast(), std::nullopt);
}

// Nothing loaded: loading, then empty or failed; the failed card reloads.
TEST_F(MessagesPageViewTest, EmptyAndFailed) {
    OneShot<int> gate;
    world.operations->contentSteps.push_back({.value = {}, .gate = gate});
    open(QSize(1000, 640));
    auto* loading = child<PageStateView>(QStringLiteral("messagesState"));
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(child<SettingsButton>(QStringLiteral("messagesMarkAll"))->isEnabled());
    grab(QStringLiteral("loading"));
    gate.resolve(0);
    messagesPageTestSettle();
    page->rebuildNow();

    ASSERT_EQ(model.loadState(), MessagesModel::LoadState::loaded());
    auto* empty = child<PageStateView>(QStringLiteral("messagesState"));
    ASSERT_NE(empty, nullptr);
    bool saysEmpty = false;
    for (auto* label : empty->findChildren<QLabel*>()) saysEmpty |= label->text() == QStringLiteral("暂无消息");
    EXPECT_TRUE(saysEmpty);
    EXPECT_FALSE(child<SettingsButton>(QStringLiteral("messagesMarkAll"))->isEnabled());
    EXPECT_EQ(child<QWidget>(QStringLiteral("messageDetailPlaceholder")), nullptr) << "an empty detail card";
    grab(QStringLiteral("empty"));

    world.operations->contentSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.load());
    page->rebuildNow();
    ASSERT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Failed);
    auto* failed = child<PageStateView>(QStringLiteral("messagesState"));
    ASSERT_NE(failed, nullptr);
    bool saysFailed = false;
    for (auto* label : failed->findChildren<QLabel*>()) saysFailed |= label->text() == model.loadState().text();
    EXPECT_TRUE(saysFailed) << model.loadState().text().toStdString();
    grab(QStringLiteral("failed"));

    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices()));
    click(failed->findChild<SettingsButton*>());
    EXPECT_EQ(model.loadState(), MessagesModel::LoadState::loaded());
    EXPECT_EQ(rowIds().size(), 6u);
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("messagesLoadMore")), nullptr) << "no further page";

    // A failed reload keeps the rows and shows no failure text.
    world.operations->contentSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.load());
    page->rebuildNow();
    EXPECT_EQ(rowIds().size(), 6u);
    EXPECT_EQ(child<PageStateView>(QStringLiteral("messagesState")), nullptr);
}

// The rows follow the list model row by row: reading a message changes its
// own row alone, and the other rows keep their widgets; a filter that keeps
// a row keeps its widget, and the rows coming back are inserted around it.
TEST_F(MessagesPageViewTest, RowsFollowTheListModelRowByRow) {
    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices(), "c2"));
    open(QSize(1000, 640));
    std::map<std::string, QPointer<MessageRow>> before;
    for (auto* row : page->findChildren<MessageRow*>()) before[row->item().id] = row;
    ASSERT_EQ(before.size(), 6u);
    const auto sameWidgets = [&](const std::vector<std::string>& ids) {
        for (const std::string& id : ids) {
            SCOPED_TRACE(id);
            EXPECT_TRUE(before[id]);
            EXPECT_EQ(child<MessageRow>(QStringLiteral("messageRow-") + QString::fromStdString(id)), before[id].data());
        }
    };
    QAbstractItemModel& rows = page->listModel();
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    const QString n2Name = before["n2"]->accessibleName();

    world.operations->readSteps.push_back({});
    click(before["n3"]);
    ASSERT_EQ(model.selectedId(), "n3");
    ASSERT_EQ(world.operations->readCalls.size(), 1u);
    sameWidgets({"n1", "n2", "n3", "n4", "n5", "n6"});
    ASSERT_FALSE(changed.isEmpty());
    for (const QList<QVariant>& signal : changed) {
        EXPECT_EQ(signal[0].toModelIndex().row(), 2) << "only the read row changes";
        EXPECT_EQ(signal[1].toModelIndex().row(), 2);
    }
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_TRUE(before["n3"]->selected());
    EXPECT_EQ(before["n3"]->accessibleName(), QStringLiteral("通知 n3，昨天"));
    EXPECT_EQ(before["n2"]->accessibleName(), n2Name);
    grab(QStringLiteral("read-row"));

    click(child<QAbstractButton>(QStringLiteral("messagesTab-node")));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"n3"}));
    sameWidgets({"n3"});
    EXPECT_FALSE(before["n1"]) << "a row filtered out goes";
    EXPECT_TRUE(reset.isEmpty());
    grab(QStringLiteral("filtered-kept-row"));

    click(child<QAbstractButton>(QStringLiteral("messagesTab-all")));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"n1", "n2", "n3", "n4", "n5", "n6"}));
    sameWidgets({"n3"});
    std::vector<std::string> order;
    for (MessageRow* row : page->findChild<MessagesRowList*>()->rows()) order.push_back(row->item().id);
    std::vector<std::string> listed;
    for (const OperationsContent& item : model.visibleItems()) listed.push_back(item.id);
    EXPECT_EQ(order, listed) << "in the model's order";
    int previousBottom = -1;
    for (MessageRow* row : page->findChild<MessagesRowList*>()->rows()) {
        const QRect at(row->mapTo(page.get(), QPoint()), row->size());
        if (previousBottom >= 0) EXPECT_EQ(at.top(), previousBottom + 4) << row->item().id;
        previousBottom = at.bottom() + 1;
    }
    grab(QStringLiteral("all-again"));
}

// One column: the 420-tall list over a detail card at least 320 tall, in a
// scroll area; switching back gives the two columns again.
TEST_F(MessagesPageViewTest, StackedOneAboveTheOther) {
    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices()));
    open(QSize(860, 640), true);
    world.operations->readSteps.push_back({});
    click(child<MessageRow>(QStringLiteral("messageRow-n3")));
    grab(QStringLiteral("stacked"));
    EXPECT_EQ(placed(QStringLiteral("messagesList")), QRect(0, 0, 860, 420));
    const QRect detail = placed(QStringLiteral("messagesDetail"));
    EXPECT_EQ(detail.top(), 440);
    EXPECT_GE(detail.height(), 320);
    EXPECT_EQ(detail.width(), 860);

    page->setStacked(false);
    EXPECT_EQ(placed(QStringLiteral("messagesList")), QRect(0, 0, 400, 640));
    EXPECT_EQ(model.selectedId(), "n3") << "the selection is the model's";
}

// Notices made of what a hostile backend sends: each row keeps to its list and
// cuts its title and summary once per width and look, not per paint, hover or
// scroll; the detail opens laid out a few times at most and costs nothing more
// per paint; nothing runs past the window.
TEST_F(MessagesPageViewTest, HostileNoticesAreLaidOutOncePerWidthAndStayInside) {
    std::vector<OperationsContent> notices;
    int minutes = 1;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        OperationsContent notice = messagesPageTestNotice("h" + std::to_string(minutes), minutes,
                                                          OperationsNoticeCategory::System, minutes % 2 == 0);
        notice.title = hostile.text.toStdString();
        notice.body = hostile.text.toStdString();
        notices.push_back(notice);
        ++minutes;
    }
    world.operations->contentSteps.push_back(pageStep(notices));
    open(QSize(860, 640), true);
    grab(QStringLiteral("hostile-rows"));
    const QRect list = placed(QStringLiteral("messagesList"));
    std::map<std::string, int> layouts;
    for (const OperationsContent& notice : notices) {
        SCOPED_TRACE(notice.id);
        MessageRow* row = shownRow(notice.id);
        ASSERT_NE(row, nullptr);
        const QRect inPage(row->mapTo(page.get(), QPoint()), row->size());
        EXPECT_GE(inPage.left(), list.left());
        EXPECT_LE(inPage.right(), list.right());
        row->repaint();
        const int before = row->layoutCount();
        EXPECT_LE(before, 1);
        for (int i = 0; i < 3; ++i) row->repaint();
        QTest::mouseMove(row, QPoint(10, 10));
        QTest::mouseMove(row, QPoint(row->width() - 10, 30));
        row->repaint();
        EXPECT_EQ(row->layoutCount(), before) << "nothing more per paint or hover";
        layouts[notice.id] = row->layoutCount();
    }

    // A narrower window: one more cut for each row drawn at the new width.
    page->resize(700, 640);
    messagesPageTestSettle();
    for (auto* row : page->findChildren<MessageRow*>()) {
        row->repaint();
        row->repaint();
        EXPECT_LE(row->layoutCount(), layouts[row->item().id] + 1) << row->item().id;
        const QRect inPage(row->mapTo(page.get(), QPoint()), row->size());
        EXPECT_LE(inPage.right(), 700 - 1);
    }
    grab(QStringLiteral("hostile-rows-narrow"));

    for (const OperationsContent& notice : notices) {
        SCOPED_TRACE(notice.id);
        world.operations->readSteps.push_back({});
        click(shownRow(notice.id));
        ASSERT_EQ(model.selectedId(), notice.id);
        page->rebuildNow();
        messagesPageTestSettle();
        grab(QStringLiteral("hostile-detail-") + QString::fromStdString(notice.id));
        const QRect card = placed(QStringLiteral("messagesDetail"));
        for (const char* name : {"messageDetailTitle", "messageDetailBody"}) {
            SCOPED_TRACE(name);
            auto* label = dynamic_cast<QivBreakingLabel*>(child<QLabel>(QString::fromLatin1(name)));
            ASSERT_NE(label, nullptr);
            const QRect text = placed(QString::fromLatin1(name));
            EXPECT_GE(text.left(), card.left());
            EXPECT_LE(text.right(), card.right());
            const int opened = label->layoutCount();
            // The card's width, and the widths a layout pass of the stacked page tries on the way (its
            // preferred width, the column's and the scroll area's before and after it settles).
            EXPECT_LE(opened, 5);
            for (int i = 0; i < 3; ++i) label->repaint();
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
            messagesPageTestSettle();
            EXPECT_EQ(label->layoutCount(), opened) << "nothing more per paint or click";
        }
    }
}

// However many notices a peer lists, the list makes only the rows in sight:
// five and five thousand make as many rows and cut as many texts in a page of
// one size, also after scrolling and resizing; the last notice is reached by
// scrolling and opens on a click, and Tab goes from row to row down past the
// rows first in sight, Space opening the one it reached.
TEST_F(MessagesPageViewTest, TheListMakesOnlyTheRowsInSight) {
    struct Seen {
        int made = 0;
        int layouts = 0;
    };
    const auto seen = [this] {
        Seen now{int(page->rowList()->rows().size()), 0};
        for (MessageRow* row : page->rowList()->rows()) {
            row->repaint();
            now.layouts += row->layoutCount();
        }
        return now;
    };
    std::vector<Seen> opened;
    std::vector<Seen> resized;
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        page.reset();
        messagesPageTestSettle();
        const std::string prefix = "c" + std::to_string(count.records) + "-";
        std::vector<OperationsContent> notices;
        for (int i = 0; i < count.records; ++i)
            notices.push_back(
                messagesPageTestNotice(prefix + std::to_string(i), i, OperationsNoticeCategory::System, i % 2 == 0));
        world.operations->contentSteps.push_back(pageStep(notices));
        test::runTask(model.load());
        ASSERT_EQ(model.visibleItems().size(), std::size_t(count.records));
        open(QSize(1000, 300));
        MessagesRowList* list = page->rowList();
        ASSERT_NE(list, nullptr);
        auto* area = child<QScrollArea>(QStringLiteral("messagesRows"));
        ASSERT_NE(area, nullptr);
        const int inSight = area->viewport()->height() / (MessageRow::rowHeight + MessageRow::rowSpacing) + 3;
        EXPECT_LE(int(list->rows().size()), inSight);
        EXPECT_LE(int(list->rows().size()), count.records);
        opened.push_back(seen());
        grab(QStringLiteral("count-%1").arg(count.records));

        // The last notice: scrolled to, its row is made where it belongs and opens on a click.
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        messagesPageTestSettle();
        const std::string lastId = prefix + std::to_string(count.records - 1);
        MessageRow* last = list->row(QString::fromStdString(lastId));
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(last->height(), MessageRow::rowHeight);
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
        EXPECT_LE(int(list->rows().size()), inSight);
        if (count.records > 20) EXPECT_EQ(list->row(QString::fromStdString(prefix + "1")), nullptr);
        int previousBottom = -1;
        for (MessageRow* row : list->rows()) {
            const QRect at(row->mapTo(page.get(), QPoint()), row->size());
            if (previousBottom >= 0) EXPECT_EQ(at.top(), previousBottom + MessageRow::rowSpacing) << row->item().id;
            previousBottom = at.bottom() + 1;
        }
        grab(QStringLiteral("count-%1-end").arg(count.records));
        world.operations->readSteps.push_back({});
        click(last);
        EXPECT_EQ(model.selectedId(), lastId);
        EXPECT_EQ(child<QLabel>(QStringLiteral("messageDetailTitle"))->text(),
                  QStringLiteral("通知 ") + QString::fromStdString(lastId));

        // Tab goes from row to row, down past the rows first in sight; Space opens the one reached.
        bar->setValue(0);
        messagesPageTestSettle();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        MessageRow* first = list->row(QString::fromStdString(prefix + "0"));
        ASSERT_NE(first, nullptr);
        first->setFocus(Qt::TabFocusReason);
        const int steps = std::min(count.records - 1, 8);
        for (int step = 1; step <= steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            messagesPageTestSettle();
            MessageRow* row = list->row(QString::fromStdString(prefix + std::to_string(step)));
            ASSERT_NE(row, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), row) << step;
            EXPECT_TRUE(area->viewport()->rect().contains(QRect(row->mapTo(area->viewport(), QPoint()), row->size())))
                << step;
            EXPECT_LE(int(list->rows().size()), inSight + 1) << step;
        }
        world.operations->readSteps.push_back({});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        messagesPageTestSettle();
        EXPECT_EQ(model.selectedId(), prefix + std::to_string(steps));
        grab(QStringLiteral("count-%1-keyboard").arg(count.records));

        // The keyboard's row stays made while it holds the focus; let go, it goes too.
        QApplication::focusWidget()->clearFocus();
        bar->setValue(0);
        page->resize(900, 280);
        messagesPageTestSettle();
        EXPECT_LE(int(list->rows().size()), inSight);
        resized.push_back(seen());
    }
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[0].made, opened[1].made) << "the page is shorter than five rows";
    EXPECT_EQ(opened[0].layouts, opened[1].layouts);
    EXPECT_EQ(resized[0].made, resized[1].made);
    EXPECT_EQ(resized[0].layouts, resized[1].layouts);
}

// 消息's category tabs: where the strip cannot show them all, a fade covers the
// edge beyond which tabs lie (the sign that it scrolls), and moves to the
// other edge once the strip is scrolled to its end; where every tab fits,
// there is none. The strip never reaches under 本页全部已读.
TEST_F(MessagesPageViewTest, TheTabStripFadesAtAnEdgeBeyondWhichTabsLie) {
    world.operations->contentSteps.push_back(pageStep(messagesPageTestNotices(), "c2"));
    open(QSize(1000, 640));
    auto* strip = child<QScrollArea>(QStringLiteral("messagesTabs"));
    ASSERT_NE(strip, nullptr);
    auto* leading = strip->findChild<QWidget*>(QStringLiteral("messagesTabsFadeLeading"));
    auto* trailing = strip->findChild<QWidget*>(QStringLiteral("messagesTabsFadeTrailing"));
    ASSERT_TRUE(leading && trailing);
    const QRect markAll = placed(QStringLiteral("messagesMarkAll"));
    EXPECT_LE(placed(QStringLiteral("messagesTabs")).right() + 8, markAll.left() - 1)
        << "the tabs end 8 before 本页全部已读";
    const int shown = strip->viewport()->width();
    const int all = strip->widget()->sizeHint().width();
    ASSERT_GT(all, shown) << "the 400-wide list cannot show every tab";
    EXPECT_FALSE(leading->isVisible());
    EXPECT_TRUE(trailing->isVisible());
    EXPECT_EQ(QRect(trailing->geometry().topRight(), QSize(1, 1)).right(), strip->viewport()->geometry().right());
    QImage image = grab(QStringLiteral("tabs-fade-trailing"));
    // Under the fade the card shows through: its last column is the card's colour.
    const QPoint edge = trailing->mapTo(page.get(), QPoint(trailing->width() - 1, trailing->height() / 2));
    const QColor atEdge = image.pixelColor(edge * image.devicePixelRatio());
    const QColor card = QivColors::Background::card.color();
    EXPECT_LE(std::abs(atEdge.red() - card.red()) + std::abs(atEdge.green() - card.green()) +
                  std::abs(atEdge.blue() - card.blue()),
              24)
        << atEdge.name().toStdString();

    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    messagesPageTestSettle();
    EXPECT_TRUE(leading->isVisible());
    EXPECT_FALSE(trailing->isVisible());
    auto* system = child<QWidget>(QStringLiteral("messagesTab-system"));
    EXPECT_TRUE(strip->viewport()->rect().contains(QRect(system->mapTo(strip->viewport(), QPoint()), system->size())))
        << "scrolled to its end, the last tab shows whole";
    grab(QStringLiteral("tabs-fade-leading"));

    // Wide enough for every tab: no fade.
    page->setStacked(true);
    messagesPageTestSettle();
    page->rebuildNow();
    strip = child<QScrollArea>(QStringLiteral("messagesTabs"));
    ASSERT_GE(strip->viewport()->width(), strip->widget()->sizeHint().width());
    EXPECT_FALSE(strip->findChild<QWidget*>(QStringLiteral("messagesTabsFadeLeading"))->isVisible());
    EXPECT_FALSE(strip->findChild<QWidget*>(QStringLiteral("messagesTabsFadeTrailing"))->isVisible());
    grab(QStringLiteral("tabs-no-fade"));
}

}  // namespace
}  // namespace qiv
