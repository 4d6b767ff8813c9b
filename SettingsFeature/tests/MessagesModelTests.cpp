#include "DomainKit/DomainError.h"
#include "SettingsFeature/Messages/MessagesModel.h"
#include "SettingsFeature/Texts/SettingsStrings.h"
#include "SettingsFeature/tests/ScriptedOperations.h"

#include "TestSupport/HostileTexts.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qiv {
namespace {

using test::ScriptedStep;

OperationsContent messagesModelTestNotice(std::string id, int minutesAgo,
                                          OperationsNoticeCategory category = OperationsNoticeCategory::System,
                                          std::optional<bool> read = false) {
    OperationsContent notice;
    notice.id = std::move(id);
    notice.updatedAt = Date(std::chrono::milliseconds(1'735'689'600'000)) - std::chrono::minutes(minutesAgo);
    notice.title = "标题 " + notice.id;
    notice.body = "正文";
    notice.read = read;
    notice.category = category;
    return notice;
}

ScriptedStep<OperationsContentPage> messagesModelTestPage(std::vector<OperationsContent> items, std::string next = {}) {
    return {.value = OperationsContentPage{std::move(items), std::move(next)}};
}

std::vector<std::string> messagesModelTestIds(const std::vector<OperationsContent>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

// Runs a model operation that may suspend, noting when it ends.
QCoro::Task<void> messagesModelTestRun(QCoro::Task<void> operation, bool* done) {
    co_await std::move(operation);
    *done = true;
}

class MessagesModelTest : public ::testing::Test {
protected:
    MessagesModelTest() : model(world.services()) {
        model.setPerform([this](const MessageLinkAction& action) { performed.push_back(action); });
    }

    test::ScriptedOperations& ops() { return *world.operations; }

    void loadFirst(std::vector<OperationsContent> items, std::string next = {}) {
        ops().contentSteps.push_back(messagesModelTestPage(std::move(items), std::move(next)));
        test::runTask(model.load());
        ASSERT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Loaded);
    }

    test::ScriptedSettingsWorld world;
    MessagesModel model;
    std::vector<MessageLinkAction> performed;
};

TEST_F(MessagesModelTest, PagingMergesByIdAndTheCursorMovesOn) {
    loadFirst({messagesModelTestNotice("a", 1), messagesModelTestNotice("b", 2)}, "c1");
    EXPECT_TRUE(model.hasMore());
    // The next page repeats "b": only "c" is new.
    ops().contentSteps.push_back(messagesModelTestPage(
        {messagesModelTestNotice("b", 2, OperationsNoticeCategory::Node, true), messagesModelTestNotice("c", 3)},
        "c2"));
    test::runTask(model.loadMore());
    EXPECT_EQ(messagesModelTestIds(model.items()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(model.items()[1].read, false);  // the first copy of "b" stays
    EXPECT_EQ(ops().contentCalls.back().cursor, "c1");
    EXPECT_EQ(model.nextCursor(), "c2");

    // A page of known notices still moves the cursor; an empty cursor ends the paging.
    ops().contentSteps.push_back(messagesModelTestPage({messagesModelTestNotice("a", 1)}, ""));
    test::runTask(model.loadMore());
    EXPECT_EQ(model.items().size(), 3u);
    EXPECT_FALSE(model.hasMore());
    const std::size_t calls = ops().contentCalls.size();
    test::runTask(model.loadMore());
    EXPECT_EQ(ops().contentCalls.size(), calls);

    // A failed next page toasts and keeps the list.
    model.reset();
    loadFirst({messagesModelTestNotice("a", 1)}, "k");
    ops().contentSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.loadMore());
    EXPECT_EQ(model.toast(), QStringLiteral("网络连接失败，请检查网络后重试"));
    EXPECT_EQ(model.nextCursor(), "k");
    EXPECT_FALSE(model.loadingMore());
}

TEST_F(MessagesModelTest, VisibleItemsSortNewestFirstThenByIdAndTheFilterDropsAHiddenSelection) {
    loadFirst({messagesModelTestNotice("b", 5, OperationsNoticeCategory::Node),
               messagesModelTestNotice("a", 5, OperationsNoticeCategory::Security, true),
               messagesModelTestNotice("c", 1, OperationsNoticeCategory::Node, std::nullopt)});
    EXPECT_EQ(messagesModelTestIds(model.visibleItems()), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(model.unreadCount(), 2);  // an absent read flag counts as unread

    test::runTask(model.select("a"));  // read already: selected, nothing sent
    EXPECT_EQ(model.selectedId(), "a");
    EXPECT_TRUE(ops().readCalls.empty());

    model.filter(OperationsNoticeCategory::Node);
    EXPECT_EQ(messagesModelTestIds(model.visibleItems()), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(model.selectedId());
    EXPECT_EQ(model.unreadCount(), 2);  // every category still counts

    // A notice the filter hides cannot be selected.
    test::runTask(model.select("a"));
    EXPECT_FALSE(model.selectedId());
}

TEST_F(MessagesModelTest, SelectingAnUnreadNoticeMarksItReadOnlyOnceTheServerConfirms) {
    loadFirst({messagesModelTestNotice("a", 1), messagesModelTestNotice("b", 2)});
    ops().readSteps.push_back({});
    test::runTask(model.select("a"));
    ASSERT_EQ(ops().readCalls.size(), 1u);
    EXPECT_EQ(ops().readCalls[0].subject, "a");
    EXPECT_EQ(ops().readCalls[0].key.size(), 24u);
    EXPECT_EQ(model.selected()->read, true);
    EXPECT_EQ(model.unreadCount(), 1);

    // Any other failure keeps the selection and the notice unread, with the fixed text.
    ops().readSteps.push_back({.error = std::make_exception_ptr(DomainError::server(500, "服务器繁忙"))});
    test::runTask(model.select("b"));
    EXPECT_EQ(model.selectedId(), "b");
    EXPECT_EQ(model.selected()->read, false);
    EXPECT_EQ(model.toast(), QStringLiteral("标记已读失败，可稍后重试"));
}

TEST_F(MessagesModelTest, AReadMarkForAGoneNoticeClearsTheSelectionAndReloads) {
    for (const std::int64_t code : {3920, 3910, 3806}) {
        SCOPED_TRACE(code);
        model.reset();
        loadFirst({messagesModelTestNotice("a", 1), messagesModelTestNotice("b", 2)});
        ops().readSteps.push_back(
            {.error = std::make_exception_ptr(DomainError::business(code, "消息不存在或已下线"))});
        ops().contentSteps.push_back(messagesModelTestPage({messagesModelTestNotice("b", 2)}));
        test::runTask(model.select("a"));
        EXPECT_FALSE(model.selectedId());
        EXPECT_EQ(model.toast(), QStringLiteral("消息不存在或已下线"));
        EXPECT_EQ(messagesModelTestIds(model.items()), (std::vector<std::string>{"b"}));
        EXPECT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Loaded);
    }
}

TEST_F(MessagesModelTest, BulkMarkingSendsOneAtATimeAndReportsItsCounts) {
    std::vector<OperationsContent> notices;
    for (int i = 0; i < 5; ++i) notices.push_back(messagesModelTestNotice("n" + std::to_string(i), i));
    notices.push_back(messagesModelTestNotice("read", 9, OperationsNoticeCategory::System, true));
    loadFirst(notices);
    model.filter(OperationsNoticeCategory::Node);  // hides every notice; all are still marked

    // n1 and n3 fail; n1 with a reload code, which counts as not done and reloads nothing.
    OneShot<int> firstGate;
    ops().readSteps.push_back({.gate = firstGate});
    ops().readSteps.push_back({.error = std::make_exception_ptr(DomainError::business(3920, "消息不存在或已下线"))});
    ops().readSteps.push_back({});
    ops().readSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    ops().readSteps.push_back({});
    bool finished = false;
    auto marking = messagesModelTestRun(model.markLoadedRead(), &finished);
    ASSERT_TRUE(test::spinUntil([&] { return ops().readCalls.size() == 1; }));
    EXPECT_TRUE(model.markingAll());
    // While it runs the filter and the selection refuse, and no second request is out.
    model.filter(std::nullopt);
    EXPECT_EQ(model.category(), OperationsNoticeCategory::Node);
    EXPECT_EQ(ops().readCalls.size(), 1u);
    firstGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return finished; }));

    EXPECT_EQ(model.toast(), QStringLiteral("本页已读 3 条，2 条未完成，可重试"));
    EXPECT_FALSE(model.markingAll());
    EXPECT_EQ(ops().readCalls.size(), 5u);
    EXPECT_EQ(ops().contentCalls.size(), 1u);
    std::vector<std::string> unread;
    for (const auto& item : model.items()) {
        if (item.read != true) unread.push_back(item.id);
    }
    EXPECT_EQ(unread, (std::vector<std::string>{"n1", "n3"}));

    // Nothing unread left to mark among the rest: no request, a zero count.
    model.reset();
    loadFirst({messagesModelTestNotice("read", 1, OperationsNoticeCategory::System, true)});
    test::runTask(model.markLoadedRead());
    EXPECT_EQ(model.toast(), QStringLiteral("本页已读 0 条"));
    EXPECT_EQ(ops().readCalls.size(), 5u);
}

TEST_F(MessagesModelTest, ResultsArrivingAfterAResetChangeNothing) {
    // A first page in flight across a reset.
    OneShot<int> pageGate;
    ops().contentSteps.push_back(
        {.value = OperationsContentPage{{messagesModelTestNotice("old", 1)}, "x"}, .gate = pageGate});
    bool loaded = false;
    auto loading = messagesModelTestRun(model.load(), &loaded);
    ASSERT_TRUE(test::spinUntil([&] { return ops().contentCalls.size() == 1; }));
    model.reset();
    pageGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return loaded; }));
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Idle);
    // So the page's next appear() loads again.
    ops().contentSteps.push_back(messagesModelTestPage({messagesModelTestNotice("new", 1)}));
    test::runTask(model.appear());
    EXPECT_EQ(messagesModelTestIds(model.items()), (std::vector<std::string>{"new"}));

    // Bulk marking across a reset: no toast, no further request, markingAll off at once.
    model.reset();
    loadFirst({messagesModelTestNotice("a", 1), messagesModelTestNotice("b", 2)});
    OneShot<int> markGate;
    ops().readSteps.push_back({.gate = markGate});
    bool marked = false;
    auto marking = messagesModelTestRun(model.markLoadedRead(), &marked);
    ASSERT_TRUE(test::spinUntil([&] { return ops().readCalls.size() == 1; }));
    model.reset();
    EXPECT_FALSE(model.markingAll());
    markGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return marked; }));
    EXPECT_EQ(ops().readCalls.size(), 1u);
    EXPECT_FALSE(model.toast());

    // A next page across a reset: loadingMore clears when it ends, nothing is appended.
    loadFirst({messagesModelTestNotice("a", 1)}, "more");
    OneShot<int> moreGate;
    ops().contentSteps.push_back(
        {.value = OperationsContentPage{{messagesModelTestNotice("z", 9)}, ""}, .gate = moreGate});
    bool more = false;
    auto paging = messagesModelTestRun(model.loadMore(), &more);
    ASSERT_TRUE(test::spinUntil([&] { return model.loadingMore(); }));
    model.reset();
    EXPECT_TRUE(model.loadingMore());
    moreGate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return more; }));
    EXPECT_FALSE(model.loadingMore());
    EXPECT_TRUE(model.items().empty());
}

TEST_F(MessagesModelTest, AFailedFirstPageKeepsTheListAndACancelledOneIsNoFailure) {
    // An unreadable reply says so; it is not the network's fault.
    ops().contentSteps.push_back({.error = std::make_exception_ptr(DomainError::decoding())});
    test::runTask(model.appear());
    EXPECT_EQ(model.loadState(), MessagesModel::LoadState::failed(QStringLiteral("数据解析失败，请稍后重试")));
    test::runTask(model.appear());  // failed is not retried by showing the page
    EXPECT_EQ(ops().contentCalls.size(), 1u);

    loadFirst({messagesModelTestNotice("a", 1)});
    ops().contentSteps.push_back({.error = std::make_exception_ptr(CancelledError())});
    test::runTask(model.load());
    EXPECT_EQ(model.loadState().kind(), MessagesModel::LoadState::Kind::Idle);
    EXPECT_EQ(model.items().size(), 1u);
}

TEST_F(MessagesModelTest, OpenLinkHandsTheSelectedNoticesActionToPerform) {
    auto withLink = [](std::string id, std::optional<std::string> link) {
        OperationsContent notice = messagesModelTestNotice(std::move(id), 1, OperationsNoticeCategory::System, true);
        notice.link = std::move(link);
        return notice;
    };
    loadFirst({withLink("none", std::nullopt), withLink("blank", "  "), withLink("nodes", "divoza://nodes")});
    model.openLink();  // nothing selected
    test::runTask(model.select("none"));
    model.openLink();
    test::runTask(model.select("blank"));
    model.openLink();
    EXPECT_TRUE(performed.empty());
    test::runTask(model.select("nodes"));
    model.openLink();
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed[0], MessageLinkAction::frame(DesignFrame::M03));
}

// What reorders or hides text on a line never reaches the screen; the lines
// of the body stay.
TEST(MessagesModelShownText, TitleAndBodyLoseDirectionControls) {
    const struct {
        const char* title;
        const char* shownTitle;
        const char* body;
        const char* shownBody;
    } rows[] = {
        {"\u202Etxt.exe", "txt.exe", "\u202Etxt.exe", "txt.exe"},
        {"发票\u2066\u202Efdp.exe\u2069", "发票fdp.exe", "a\u200Fb\nc\u200Ed", "ab\ncd"},
        {" 两行\n标题 ", "两行 标题", "第一行\r\n\t第二行\x1B", "第一行\r\n\t第二行"},
        {"", "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        OperationsContent notice = messagesModelTestNotice("a", 0);
        notice.title = row.title;
        notice.body = row.body;
        EXPECT_EQ(MessagesModel::shownTitle(notice), QString::fromUtf8(row.shownTitle));
        EXPECT_EQ(MessagesModel::shownBody(notice), QString::fromUtf8(row.shownBody));
    }
}

// A title or body past its bound is cut at a character's end and says so,
// whatever its length, its characters or the white space the title drops.
TEST(MessagesModelShownText, LongTitlesAndBodiesAreCutAndSaySo) {
    const TextBound title = MessagesModel::titleBound;
    const TextBound body = MessagesModel::bodyBound;
    const QString titleCut = QStringLiteral("…（标题过长，已截断）");
    const QString bodyCut = QStringLiteral("…（内容过长，已截断）");
    const std::string mark = "\u0301";
    const std::string thumbsJoined = "👍\u200D";
    auto repeated = [](const std::string& piece, qsizetype times) {
        std::string text;
        for (qsizetype i = 0; i < times; ++i) text += piece;
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        QString shownTitle;
        QString shownBody;
    } rows[] = {
        {"at the title's bound", std::string(title.characters, 'a'), QString(title.characters, QLatin1Char('a')),
         QString(title.characters, QLatin1Char('a'))},
        {"one past the title's bound", std::string(title.characters + 1, 'a'),
         QString(title.characters, QLatin1Char('a')) + titleCut, QString(title.characters + 1, QLatin1Char('a'))},
        {"at the body's bound", repeated("字", body.characters), QString(title.characters, QChar(u'字')) + titleCut,
         QString(body.characters, QChar(u'字'))},
        {"a hundred thousand unbroken", std::string(100000, 'x'),
         QString(title.characters, QLatin1Char('x')) + titleCut, QString(body.characters, QLatin1Char('x')) + bodyCut},
        {"one huge character", "a" + repeated(mark, 1000000),
         QStringLiteral("a") + QString(31, QChar(u'\u0301')) + titleCut,
         QStringLiteral("a") + QString(31, QChar(u'\u0301')) + bodyCut},
        {"a chain of joined emoji", repeated(thumbsJoined, 15000),
         QString::fromStdString(repeated(thumbsJoined, 10) + "👍") + titleCut,
         QString::fromStdString(repeated(thumbsJoined, 10) + "👍") + bodyCut},
        // Only the head of a huge text is read; what the title drops there
        // leaves little to show, and the rest is still said to be cut.
        {"spaces, then words", std::string(10000000, ' ') + "尾", titleCut,
         QString(body.characters, QLatin1Char(' ')) + bodyCut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        OperationsContent notice = messagesModelTestNotice("a", 0);
        notice.title = row.text;
        notice.body = row.text;
        EXPECT_EQ(MessagesModel::shownTitle(notice), row.shownTitle);
        EXPECT_EQ(MessagesModel::shownBody(notice), row.shownBody);
        EXPECT_TRUE(QStringView(MessagesModel::shownBody(notice)).isValidUtf16());
    }
}

// Whatever a notice holds, a row keeps what one line can show and the detail
// what one layout can afford: the hostile texts of every peer surface.
TEST(MessagesModelShownText, HostileNoticesKeepWithinWhatALayoutCanAfford) {
    const auto pictographs = [](const QString& text) {
        qsizetype count = 0;
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
        qsizetype last = 0;
        for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
            if (isPictograph(QStringView(text).mid(last, next - last))) ++count;
            last = next;
        }
        return count;
    };
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        OperationsContent notice = messagesModelTestNotice("a", 0);
        notice.title = hostile.text.toStdString();
        notice.body = hostile.text.toStdString();
        const QString title = MessagesModel::shownTitle(notice);
        const QString body = MessagesModel::shownBody(notice);
        const QString rowTitle = MessagesModel::rowTitle(notice);
        const QString summary = MessagesModel::summary(notice);
        EXPECT_LE(pictographs(title), MessagesModel::titleBound.pictographs);
        EXPECT_LE(pictographs(body), MessagesModel::bodyBound.pictographs);
        EXPECT_LE(body.size(), MessagesModel::bodyBound.units + SettingsStrings::messageBodyCut().size());
        for (const QString& row : {rowTitle, summary}) {
            EXPECT_LE(pictographs(row), MessagesModel::rowBound.pictographs);
            EXPECT_LE(row.size(), MessagesModel::rowBound.units + 1);
            EXPECT_FALSE(row.isEmpty());
        }
        // Each is cut, and says so: in the title's words, else by an ellipsis.
        EXPECT_TRUE(rowTitle.endsWith(QStringLiteral("…")) || rowTitle.endsWith(SettingsStrings::messageTitleCut()));
        EXPECT_TRUE(summary.endsWith(QStringLiteral("…")) || summary.endsWith(SettingsStrings::messageBodyCut()));
        EXPECT_FALSE(title.contains(QChar(u'\u202E')));
    }
}

// A page may repeat an id. The server's confirmation of a read mark replaces
// every loaded copy, so the notice reads as read wherever it shows, the unread
// count falls to what is really unread, and choosing it again sends nothing.
TEST_F(MessagesModelTest, AConfirmedReadMarkReplacesEveryCopyOfARepeatedId) {
    loadFirst({messagesModelTestNotice("a", 1), messagesModelTestNotice("b", 2), messagesModelTestNotice("a", 3)});
    ASSERT_EQ(model.unreadCount(), 3);
    ops().readSteps.push_back({});
    test::runTask(model.select("a"));
    ASSERT_EQ(ops().readCalls.size(), 1u);
    EXPECT_EQ(model.items()[0].read, true);
    EXPECT_EQ(model.items()[2].read, true);
    EXPECT_EQ(model.items()[1].read, false);
    EXPECT_EQ(model.unreadCount(), 1);
    for (const OperationsContent& shown : model.visibleItems()) {
        EXPECT_EQ(shown.read, shown.id == "a") << shown.id;
    }
    test::runTask(model.select("a"));
    EXPECT_EQ(ops().readCalls.size(), 1u) << "every copy is read: no second mark";

    // Bulk marking leaves no copy unread either.
    model.reset();
    loadFirst({messagesModelTestNotice("c", 1), messagesModelTestNotice("c", 2), messagesModelTestNotice("d", 3)});
    for (int i = 0; i < 3; ++i) ops().readSteps.push_back({});
    test::runTask(model.markLoadedRead());
    EXPECT_EQ(model.unreadCount(), 0);
}

TEST_F(MessagesModelTest, SummaryTimeAndDisplayedDate) {
    OperationsContent notice = messagesModelTestNotice("a", 0);
    notice.body = "\n\r\n第一行\u2028第二行";
    EXPECT_EQ(MessagesModel::summary(notice), QStringLiteral("第一行"));
    notice.body = "   ";
    EXPECT_EQ(MessagesModel::summary(notice), QStringLiteral("   "));
    notice.body = "";
    EXPECT_EQ(MessagesModel::summary(notice), QString());
    notice.body = "\u202Etxt.exe\r更多";
    EXPECT_EQ(MessagesModel::summary(notice), QStringLiteral("txt.exe"));

    notice.startsAt = notice.updatedAt - std::chrono::hours(24 * 3);
    EXPECT_EQ(MessagesModel::date(notice), *notice.startsAt);
    model.setTimeZone(QTimeZone::utc());
    EXPECT_EQ(model.listTime(notice), QStringLiteral("2024-12-29"));
    EXPECT_EQ(model.detailTime(notice), QStringLiteral("2024-12-29 00:00"));
}

}  // namespace
}  // namespace qiv
