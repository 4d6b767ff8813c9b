#include "CoreKit/BoundedText.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivMeasuredRowsInSight.h"
#include "DesignKit/Views/QivToast.h"
#include "DomainKit/Browser/BrowserAssistUseCase.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/Consent/DataSharingConsentCenter.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/PlaceholderTextField.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/SettingsModal.h"
#include "SettingsFeature/Views/Router/SettingsPagesView.h"
#include "SettingsFeature/Views/Support/FAQRow.h"
#include "SettingsFeature/Views/Support/SupportCenterPageView.h"
#include "SettingsFeature/Views/Support/SupportChatPanel.h"
#include "SettingsFeature/Views/Support/TicketComposerOverlay.h"
#include "SettingsFeature/Views/Support/TicketsPanel.h"
#include "SettingsFeature/tests/ConsentCenterFakes.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "SettingsFeature/tests/SettingsFeatureFakes.h"
#include "SettingsFeature/tests/SupportChatFakes.h"
#include "ShellFeature/Pages/InMemorySidebarPreferenceStore.h"
#include "ShellFeature/State/ShellState.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/Patience.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <map>

namespace qiv {
namespace {

using test::ScriptedStep;
using LoadKind = LoadState::Kind;

void supportPageTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::vector<OperationsContent> supportPageTestFAQs(int from, int to) {
    std::vector<OperationsContent> items;
    for (int i = from; i <= to; ++i) {
        const std::string n = std::to_string(i);
        items.push_back(OperationsContent{.id = "f" + n,
                                          .title = "常见问题 " + n + (i == 3 ? "：连接失败怎么办" : ""),
                                          .body = "这是第 " + n + " 个问题的回答。\n请先切换线路，再重新连接。"});
    }
    return items;
}

ScriptedStep<OperationsContentPage> supportPageTestPage(std::vector<OperationsContent> items, std::string next = {}) {
    return {.value = OperationsContentPage{std::move(items), std::move(next)}};
}

// Real key events carrying the text (keyClicks takes ASCII only).
void supportPageTestType(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

class SupportCenterPageViewTest : public ::testing::Test {
protected:
    SupportCenterPageViewTest()
        : center(consents.store, consents.report(), consents.source(), consents.reportForAccount()),
          chat(chatServices(), center, clock),
          model(world.services()) {
        model.setOpenURL([this](const QUrl& url) {
            opened.push_back(url);
            return opens;
        });
    }
    ~SupportCenterPageViewTest() override {
        page.reset();
        for (auto& call : assist.calls) call->reply.resolve("late");
        clock.advance(std::chrono::minutes(1));
        supportPageTestSettle();
    }

    SettingsServices chatServices() {
        SettingsServices s = world.services();
        s.accountID = consents.source();
        s.assist = std::make_shared<const BrowserAssistUseCase>(assist, consents.store);
        return s;
    }
    void configure(std::map<std::string, ConfigValue> items) {
        world.config.held = AppConfig::resolved(items, std::nullopt, 0);
    }
    test::ScriptedOperations& ops() { return *world.operations; }

    // The page in a window of that size, shown (which runs appear()).
    void open(QSize size, bool stacked = false) {
        page = std::make_unique<SupportCenterPageView>(model, chat, stacked, clock);
        page->resize(size);
        page->show();
        settle();
    }
    void settle() {
        supportPageTestSettle();
        page->rebuildNow();
        supportPageTestSettle();
    }
    QImage grab(const QString& name) {
        settle();
        return showAndGrab(*page, QStringLiteral("support-page-") + name);
    }
    template <class T>
    T* child(const QString& name) const {
        return page->findChild<T*>(name);
    }
    QRect placed(const QString& name) const {
        auto* widget = child<QWidget>(name);
        if (!widget || !widget->isVisibleTo(page.get())) return {};
        return QRect(widget->mapTo(page.get(), QPoint()), widget->size());
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    std::vector<std::string> rowIds() const {
        QList<FAQRow*> rows = page->findChildren<FAQRow*>();
        std::sort(rows.begin(), rows.end(), [](FAQRow* a, FAQRow* b) { return a->y() < b->y(); });
        std::vector<std::string> ids;
        for (FAQRow* row : rows) ids.push_back(row->faq().id);
        return ids;
    }
    QString toggleAllText() const {
        auto* button = child<SettingsButton>(QStringLiteral("supportFAQToggleAll"));
        return button ? button->text() : QString();
    }
    std::vector<ChannelCard*> channels() const {
        QList<ChannelCard*> cards = page->findChildren<ChannelCard*>();
        std::sort(cards.begin(), cards.end(), [](ChannelCard* a, ChannelCard* b) { return a->x() < b->x(); });
        return {cards.begin(), cards.end()};
    }
    void search(const QString& text) {
        QLineEdit* field = page->searchField()->field();
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            supportPageTestType(field, text);
        }
        settle();
    }

    test::ScriptedSettingsWorld world;
    test::ConsentCenterFakeWorld consents;
    test::ManualClock clock;
    test::SupportChatFakeAssist assist;
    DataSharingConsentCenter center;
    SupportChatModel chat;
    SupportCenterModel model;
    std::unique_ptr<SupportCenterPageView> page;
    std::vector<QUrl> opened;
    bool opens = true;
};

// Side by side: the greeting with the search field, three channels (the
// ticket card highlighted), the FAQ preview, and the 380-wide chat beside it.
TEST_F(SupportCenterPageViewTest, HomeSideBySide) {
    configure({{AppConfig::Key::supportEmail, ConfigValue::fromString(" help@qiv.example ")},
               {AppConfig::Key::supportURL, ConfigValue::fromString("https://help.qiv.example/faq")}});
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 7)));
    open(QSize(1023, 700));
    ASSERT_EQ(model.faq().loadState().kind(), LoadKind::Loaded);
    grab(QStringLiteral("home"));

    EXPECT_EQ(placed(QStringLiteral("supportChatColumn")), QRect(1023 - 380, 0, 380, 700));
    EXPECT_EQ(placed(QStringLiteral("supportLeft")), QRect(0, 0, 1023 - 380 - 20, 700));
    EXPECT_EQ(placed(QStringLiteral("supportHero")).topLeft(), QPoint(0, 0));
    EXPECT_EQ(child<QLabel>(QStringLiteral("supportGreeting"))->text(), QStringLiteral("Hi，有什么可以帮您？"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("supportGreetingSubtitle"))->text(),
              QStringLiteral("智能客服 7×24 小时在线 · 也可以提交工单，客服会在工单中回复"));
    EXPECT_EQ(page->searchField()->accessibleName(), QStringLiteral("搜索常见问题，例如「连接失败」"));
    EXPECT_EQ(placed(QStringLiteral("supportSearchBox")).height(), 44);

    const std::vector<ChannelCard*> cards = channels();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->accessibleName(), QStringLiteral("提交工单，描述问题 · 查看客服回复"));
    EXPECT_EQ(cards[1]->accessibleName(), QStringLiteral("邮件反馈，help@qiv.example"));
    EXPECT_EQ(cards[2]->accessibleName(), QStringLiteral("帮助中心，在浏览器中查看帮助文档"));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->height(), 69) << i;
        EXPECT_EQ(cards[i]->highlighted(), i == 0) << "only the ticket card carries the border";
        EXPECT_EQ(cards[i]->gradientIcon(), i == 0);
        EXPECT_NEAR(cards[i]->width(), cards[0]->width(), 1) << "equal shares";
    }
    // Their shadows fall below their row, not cut off at its edge: under each card
    // the column is darker than the gap beside the chat at the same height.
    const QImage shot = page->grab().toImage();
    const int gapX = 1023 - 380 - 10;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const QPoint below = cards[i]->mapTo(page.get(), QPoint(cards[i]->width() / 2, cards[i]->height() + 2));
        EXPECT_LT(qGray(shot.pixel(below)), qGray(shot.pixel(gapX, below.y())) - 4) << i;
    }

    EXPECT_EQ(rowIds(), (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5"}));
    EXPECT_EQ(toggleAllText(), QStringLiteral("查看全部 ›"));
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("supportFAQLoadMore")), nullptr);
    ASSERT_NE(page->chatPanel(), nullptr);
    EXPECT_EQ(page->chatPanel()->suggestions().size(), 4u) << "the first four FAQs";
}

// Stacked: one scrolling column, the left at least 560 high, the chat 520.
TEST_F(SupportCenterPageViewTest, StackedScrollsAsOneColumn) {
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 3)));
    open(QSize(700, 760), true);
    grab(QStringLiteral("stacked"));
    EXPECT_NE(page->findChild<QScrollArea*>(), nullptr);
    const QRect left = placed(QStringLiteral("supportLeft"));
    const QRect chatColumn = placed(QStringLiteral("supportChatColumn"));
    EXPECT_GE(left.height(), 560);
    EXPECT_EQ(chatColumn.height(), 520);
    EXPECT_EQ(chatColumn.width(), 700);
    EXPECT_EQ(chatColumn.top(), left.bottom() + 1 + 20);
    ASSERT_EQ(channels().size(), 1u) << "no e-mail, no help centre: the ticket card alone";
    EXPECT_EQ(channels()[0]->width(), 700);

    page->setStacked(false);
    settle();
    EXPECT_EQ(placed(QStringLiteral("supportChatColumn")).width(), 380);
    EXPECT_EQ(placed(QStringLiteral("supportChatColumn")).height(), 760);
}

// "查看全部 ›" lists all held FAQs and offers "加载更多" while a page is left;
// a row opens its answer, another row closes it; a search filters locally.
TEST_F(SupportCenterPageViewTest, FAQShowAllLoadMoreRowsAndSearch) {
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 6), "c2"));
    open(QSize(1023, 700));
    EXPECT_EQ(rowIds().size(), 5u);
    click(child<SettingsButton>(QStringLiteral("supportFAQToggleAll")));
    EXPECT_TRUE(model.faq().showsAll());
    EXPECT_EQ(rowIds().size(), 6u);
    EXPECT_EQ(toggleAllText(), QStringLiteral("收起"));
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(6, 8)));
    click(child<SettingsButton>(QStringLiteral("supportFAQLoadMore")));
    ASSERT_TRUE(test::spinUntil([&] { return model.faq().items().size() == 8; }));
    settle();
    EXPECT_EQ(ops().contentCalls.back().cursor, "c2");
    EXPECT_EQ(rowIds().size(), 8u);
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("supportFAQLoadMore")), nullptr) << "no further page";

    auto* second = child<FAQRow>(QStringLiteral("faqRow-f2"));
    EXPECT_EQ(second->toggleButton()->height(), 45);
    EXPECT_EQ(second->toggleButton()->accessibleDescription(), QStringLiteral("已收起"));
    click(second->toggleButton());
    second = child<FAQRow>(QStringLiteral("faqRow-f2"));
    EXPECT_TRUE(second->expanded());
    EXPECT_EQ(second->toggleButton()->accessibleDescription(), QStringLiteral("已展开"));
    auto* answer = second->findChild<QLabel*>(QStringLiteral("faqAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->property("plainText").toString(),
              QStringLiteral("这是第 2 个问题的回答。\n请先切换线路，再重新连接。"));
    EXPECT_GE(answer->height(), 2 * (17 + 4)) << "two lines with the extra leading";
    EXPECT_TRUE(answer->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_GE(answer->height(), answer->heightForWidth(answer->width())) << "never cut off";
    grab(QStringLiteral("faq-all-open"));
    click(child<FAQRow>(QStringLiteral("faqRow-f4"))->toggleButton());
    EXPECT_FALSE(child<FAQRow>(QStringLiteral("faqRow-f2"))->expanded());
    EXPECT_TRUE(child<FAQRow>(QStringLiteral("faqRow-f4"))->expanded());
    click(child<FAQRow>(QStringLiteral("faqRow-f4"))->toggleButton());
    EXPECT_EQ(model.faq().expanded(), std::nullopt);

    PlaceholderTextField* field = page->searchField();
    search(QStringLiteral("连接失败"));
    EXPECT_EQ(model.faq().query(), QStringLiteral("连接失败"));
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"f3"}));
    EXPECT_EQ(page->searchField(), field) << "typing keeps the field (and its focus)";
    EXPECT_EQ(field->text(), QStringLiteral("连接失败"));
    EXPECT_EQ(toggleAllText(), QStringLiteral("收起")) << "the open list can still be closed";
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("supportFAQLoadMore")), nullptr);
    grab(QStringLiteral("faq-search"));
    search(QStringLiteral("没有这个"));
    EXPECT_TRUE(rowIds().empty());
    auto* empty = child<PageStateView>(QStringLiteral("supportFAQState"));
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->findChild<QLabel*>(), nullptr);
    QStringList texts;
    for (QLabel* label : empty->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("没有找到相关问题，可以问问智能客服或提交工单")))
        << texts.join('|').toStdString();
    grab(QStringLiteral("faq-no-match"));
    search(QStringLiteral("   "));
    EXPECT_EQ(rowIds().size(), 8u) << "spaces are no search";

    // Return in the search field sends nothing to the chat.
    chat.setInput(QStringLiteral("问题"));
    QTest::keyClick(page->searchField()->field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(center.pendingRequest().has_value());
    EXPECT_TRUE(chat.messages().empty());
    EXPECT_EQ(chat.input(), QStringLiteral("问题"));
}

// A failed first load with nothing held: the message and "重试", which loads
// again (the loading form meanwhile); an empty list says so.
TEST_F(SupportCenterPageViewTest, FAQFailureRetryAndEmpty) {
    ops().contentSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    open(QSize(1023, 700));
    ASSERT_EQ(model.faq().loadState().kind(), LoadKind::Failed);
    EXPECT_EQ(child<QLabel>(QStringLiteral("supportFAQFailure"))->text(), QStringLiteral("问题加载失败"));
    auto* retry = child<SettingsButton>(QStringLiteral("supportFAQRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("重试"));
    EXPECT_EQ(retry->height(), 34);
    grab(QStringLiteral("faq-failed"));

    OneShot<int> gate;
    ops().contentSteps.push_back({.value = OperationsContentPage{}, .gate = gate});
    click(retry);
    EXPECT_EQ(model.faq().loadState().kind(), LoadKind::Loading);
    EXPECT_NE(child<PageStateView>(QStringLiteral("supportFAQState")), nullptr) << "the loading form";
    EXPECT_EQ(child<QWidget>(QStringLiteral("supportFAQFailed")), nullptr);
    gate.resolve(1);
    ASSERT_TRUE(test::spinUntil([&] { return model.faq().loadState().kind() == LoadKind::Loaded; }));
    settle();
    QStringList texts;
    for (QLabel* label : child<PageStateView>(QStringLiteral("supportFAQState"))->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("暂无常见问题")));
}

// However many FAQ entries the server sends, the list (shown whole, or the
// search's results) makes only the rows in sight: five and five thousand make
// as many rows and measure as many in a view of one size, when opened,
// scrolled to the end, with the last entry open and resized; the open entry
// keeps its place, and Tab goes from row to row.
TEST_F(SupportCenterPageViewTest, TheFAQMakesOnlyTheRowsInSight) {
    struct Seen {
        int made = 0;
        int measured = 0;
    };
    std::map<std::string, std::vector<Seen>> seen;
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        page.reset();
        model.faq().reset();
        ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, count.records)));
        open(QSize(1023, 480));
        if (model.faq().canShowAll()) click(child<SettingsButton>(QStringLiteral("supportFAQToggleAll")));
        ASSERT_EQ(int(model.faq().visible().size()), count.records);
        const auto rows = [&] { return child<QivMeasuredRowsInSight>(QStringLiteral("supportFAQRows")); };
        const auto list = [&] { return child<QScrollArea>(QStringLiteral("supportFAQList")); };
        const auto note = [&](const char* stage) {
            seen[stage].push_back({rows()->made(), rows()->measured()});
            EXPECT_EQ(int(page->findChildren<FAQRow*>().size()), rows()->made()) << stage;
        };
        ASSERT_NE(rows(), nullptr);
        const int port = list()->viewport()->height();
        ASSERT_LT(port, 4 * FAQRow::toggleHeight) << "the view shows fewer than five rows";
        const int inSight = port / FAQRow::toggleHeight + 3;
        EXPECT_LE(rows()->made(), inSight);
        note("opened");
        grab(QStringLiteral("faq-count-%1").arg(count.records));

        // The last entry: scrolled to, made where it belongs, and opened in place.
        QScrollBar* bar = list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const QString lastName = QStringLiteral("faqRow-f%1").arg(count.records);
        auto* last = child<FAQRow>(lastName);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(list()->viewport()->rect().contains(QRect(last->mapTo(list()->viewport(), QPoint()), last->size())));
        if (count.records > 20) EXPECT_EQ(child<FAQRow>(QStringLiteral("faqRow-f1")), nullptr) << "a row scrolled away goes";
        note("scrolled");
        click(last->toggleButton());
        last = child<FAQRow>(lastName);
        ASSERT_NE(last, nullptr) << "the open entry stays in sight";
        EXPECT_TRUE(last->expanded());
        EXPECT_EQ(rows()->measured(), 1) << "only the open entry is laid out to be measured";
        EXPECT_GE(last->height(), FAQRow::toggleHeight + 2 * (17 + 4));
        const QRect toggle(last->toggleButton()->mapTo(list()->viewport(), QPoint()), last->toggleButton()->size());
        EXPECT_TRUE(list()->viewport()->rect().contains(toggle)) << "where it was";
        note("expanded");
        grab(QStringLiteral("faq-count-%1-open").arg(count.records));
        click(last->toggleButton());

        // Tab goes from row to row, down past the rows first in sight.
        list()->verticalScrollBar()->setValue(0);
        settle();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get(), test::patienceMs));
        child<FAQRow>(QStringLiteral("faqRow-f1"))->toggleButton()->setFocus(Qt::TabFocusReason);
        for (int step = 2; step <= std::min(count.records, 8); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            supportPageTestSettle();
            auto* row = child<FAQRow>(QStringLiteral("faqRow-f%1").arg(step));
            ASSERT_NE(row, nullptr) << step;
            EXPECT_EQ(QApplication::focusWidget(), row->toggleButton()) << step;
        }
        // Space opens and closes the entry with the keyboard, below the rows
        // first in sight: the keyboard stays on it, and it stays where it stood.
        const QString tabbedName = QStringLiteral("faqRow-f%1").arg(std::min(count.records, 8));
        for (const bool opens : {true, false}) {
            SCOPED_TRACE(opens ? "opened by Space" : "closed by Space");
            auto* tabbed = child<FAQRow>(tabbedName);
            ASSERT_NE(tabbed, nullptr);
            const int stood = tabbed->mapTo(list()->viewport(), QPoint()).y();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            supportPageTestSettle();
            tabbed = child<FAQRow>(tabbedName);
            ASSERT_NE(tabbed, nullptr);
            EXPECT_EQ(tabbed->expanded(), opens);
            EXPECT_EQ(QApplication::focusWidget(), tabbed->toggleButton());
            EXPECT_EQ(tabbed->mapTo(list()->viewport(), QPoint()).y(), stood);
        }

        // The search's results: every entry matches.
        search(QStringLiteral("常见问题"));
        ASSERT_EQ(int(model.faq().visible().size()), count.records);
        EXPECT_LE(rows()->made(), inSight);
        note("searched");
        page->resize(1200, 480);
        settle();
        note("resized");
    }
    for (const auto& [stage, counts] : seen) {
        SCOPED_TRACE(stage);
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[0].made, counts[1].made);
        EXPECT_EQ(counts[0].measured, counts[1].measured);
    }
}

// The channels call their operations: the ticket card opens the ticket list,
// e-mail and help centre go to the opener, a failed opener shows the toast.
TEST_F(SupportCenterPageViewTest, ChannelsCallTheirOperations) {
    configure({{AppConfig::Key::supportEmail, ConfigValue::fromString("help@qiv.example")},
               {AppConfig::Key::supportURL, ConfigValue::fromString("https://help.qiv.example/faq")}});
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 2)));
    open(QSize(1023, 700));
    click(child<ChannelCard>(QStringLiteral("supportChannel-email")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("mailto:help@qiv.example")));
    opens = false;
    click(child<ChannelCard>(QStringLiteral("supportChannel-help")));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("https://help.qiv.example/faq")));
    ASSERT_NE(page->toast().view(), nullptr);
    EXPECT_EQ(page->toast().view()->text(), QStringLiteral("该链接暂时无法打开"));
    grab(QStringLiteral("toast"));
    clock.advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(model.toast(), std::nullopt);

    ops().ticketSteps.push_back({.value = OperationsTicketPage{}});
    click(child<ChannelCard>(QStringLiteral("supportChannel-tickets")));
    ASSERT_TRUE(test::spinUntil([&] { return model.tickets().loadState().kind() == LoadKind::Loaded; }));
    settle();
    EXPECT_EQ(model.panel(), SupportCenterModel::Panel::tickets());
    EXPECT_EQ(placed(QStringLiteral("supportHome")), QRect());
    EXPECT_FALSE(placed(QStringLiteral("ticketsPanel")).isEmpty());
    grab(QStringLiteral("tickets"));
}

// A control that goes with a rebuild hands the keyboard on inside the page:
// the ticket card to the ticket list, an FAQ row to its rebuilt self, "返回"
// to the home column; never to a field elsewhere in the window.
TEST_F(SupportCenterPageViewTest, TheKeyboardStaysOnThePage) {
    ops().contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 3)));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* elsewhere = new QLineEdit;
    elsewhere->setObjectName(QStringLiteral("elsewhere"));
    column->addWidget(elsewhere);
    auto* shown = new SupportCenterPageView(model, chat, false, clock);
    column->addWidget(shown, 1);
    window.resize(1023, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
    const auto turn = [shown] {
        supportPageTestSettle();
        shown->rebuildNow();
        supportPageTestSettle();
    };
    turn();
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto name = [](QWidget* widget) { return (widget ? widget->objectName() : QStringLiteral("(none)")).toStdString(); };
    const auto press = [&](QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        widget->setFocus();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        turn();
    };

    auto* row = shown->findChild<QWidget*>(QStringLiteral("faqRow-f2"));
    ASSERT_NE(row, nullptr);
    press(row->findChild<QWidget*>(QStringLiteral("faqToggle")));
    ASSERT_EQ(model.faq().expanded(), std::optional<std::string>("f2"));
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("faqToggle"));
    EXPECT_EQ(focused()->parentWidget()->objectName(), QStringLiteral("faqRow-f2")) << name(focused());

    ops().ticketSteps.push_back({.value = OperationsTicketPage{}});
    press(shown->findChild<QWidget*>(QStringLiteral("supportChannel-tickets")));
    ASSERT_TRUE(test::spinUntil([&] { return model.tickets().loadState().kind() == LoadKind::Loaded; }));
    turn();
    EXPECT_NE(focused(), elsewhere);
    auto* tickets = shown->findChild<QWidget*>(QStringLiteral("ticketsPanel"));
    EXPECT_TRUE(focused() == tickets || tickets->isAncestorOf(focused())) << name(focused());

    press(shown->findChild<QWidget*>(QStringLiteral("ticketsBack")));
    ASSERT_EQ(model.panel(), SupportCenterModel::Panel::home());
    EXPECT_NE(focused(), elsewhere);
    auto* home = shown->findChild<QWidget*>(QStringLiteral("supportHome"));
    EXPECT_TRUE(focused() == home || home->isAncestorOf(focused())) << name(focused());
}

// The chat switched off: the greeting changes, the chat column shows the
// unavailable card, whose buttons open the tickets or the mail.
TEST_F(SupportCenterPageViewTest, UnavailableCardWhenTheChatIsOff) {
    open(QSize(1023, 700));
    EXPECT_NE(page->chatPanel(), nullptr) << "before the configuration is read the chat is on";
    configure({{AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)},
               {AppConfig::Key::supportEmail, ConfigValue::fromString("help@qiv.example")}});
    model.applyConfiguration(world.config.held);
    settle();
    EXPECT_EQ(page->chatPanel(), nullptr);
    EXPECT_EQ(placed(QStringLiteral("supportChatUnavailable")), QRect(1023 - 380, 0, 380, 700));
    EXPECT_EQ(child<QLabel>(QStringLiteral("supportGreetingSubtitle"))->text(),
              QStringLiteral("提交工单或发送邮件，客服会尽快回复"));
    grab(QStringLiteral("chat-unavailable"));
    ASSERT_EQ(channels().size(), 2u) << "the ticket and e-mail cards share the row";
    EXPECT_NEAR(channels()[0]->width(), channels()[1]->width(), 1) << "equal shares";
    EXPECT_EQ(channels()[0]->width() + 12 + channels()[1]->width(), 1023 - 380 - 20);
    click(child<SettingsButton>(QStringLiteral("supportUnavailableEmail")));
    ASSERT_EQ(opened.size(), 1u);
    ops().ticketSteps.push_back({.value = OperationsTicketPage{}});
    click(child<SettingsButton>(QStringLiteral("supportUnavailableTickets")));
    ASSERT_TRUE(test::spinUntil([&] { return model.tickets().loadState().kind() == LoadKind::Loaded; }));
    EXPECT_EQ(model.panel(), SupportCenterModel::Panel::tickets());

    configure({{AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)}});
    model.applyConfiguration(world.config.held);
    settle();
    EXPECT_EQ(child<SettingsButton>(QStringLiteral("supportUnavailableEmail")), nullptr) << "no address, no button";
}

// Both models hold a toast: the support model's shows first and its end
// clears only it, then the chat's shows.
TEST_F(SupportCenterPageViewTest, TwoToastsOneAfterTheOther) {
    open(QSize(1023, 700));
    chat.setInput(QString(6001, QChar(u'长')));
    test::runTask(chat.send());
    ASSERT_TRUE(chat.toast().has_value());
    model.showToast(QStringLiteral("已提交，客服会在工单中回复"));
    settle();
    EXPECT_EQ(page->toast().text(), QStringLiteral("已提交，客服会在工单中回复"));
    clock.advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(model.toast(), std::nullopt);
    EXPECT_EQ(page->toast().text(), chat.toast());
    clock.advance(std::chrono::seconds(3));
    settle();
    EXPECT_EQ(chat.toast(), std::nullopt);
    EXPECT_EQ(page->toast().text(), std::nullopt);
}

// Composed: the router shows the feature's two support models, follows the
// shell's width, and the remote switch turned off clears the chat and puts
// the unavailable card in the chat column; an account change resets both.
TEST(SupportCenterPageComposedTest, TheRouterShowsTheFeaturesModelsAndFollowsTheSwitch) {
    InMemorySidebarPreferenceStore preferences;
    ShellState shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, 1280);
    test::ManualClock clock;
    test::SettingsFeatureFakeWorld world;
    auto feature = world.make();
    feature->accountChanged("a", false);
    world.operations->contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 2)));
    auto router = std::make_unique<SettingsPagesView>(*feature, shell, DesignFrame::M16, clock);
    router->resize(1047, 716);
    router->show();
    supportPageTestSettle();
    auto* page = qobject_cast<SupportCenterPageView*>(router->page());
    ASSERT_NE(page, nullptr);
    page->rebuildNow();
    EXPECT_FALSE(page->stacked());
    ASSERT_EQ(feature->supportCenter().faq().items().size(), 2u) << "coming into view loads the FAQ";
    ASSERT_NE(page->chatPanel(), nullptr);
    EXPECT_EQ(page->chatPanel()->suggestions().size(), 2u);

    shell.setWindowWidth(900);
    supportPageTestSettle();
    EXPECT_TRUE(page->stacked()) << "narrow windows stack the columns";
    shell.setWindowWidth(1280);
    supportPageTestSettle();
    EXPECT_FALSE(page->stacked());

    feature->supportChat().showSuggestion(feature->supportCenter().faq().items()[0]);
    feature->remoteConfigurationApplied(AppConfig::resolved(
        {{AppConfig::Key::featureSupportChatEnabled, ConfigValue::fromBool(false)}}, std::nullopt, 0));
    supportPageTestSettle();
    page->rebuildNow();
    EXPECT_TRUE(feature->supportChat().messages().empty());
    EXPECT_EQ(page->chatPanel(), nullptr);
    auto* unavailable = page->findChild<QWidget*>(QStringLiteral("supportChatUnavailable"));
    ASSERT_NE(unavailable, nullptr);
    EXPECT_TRUE(unavailable->isVisible());
    EXPECT_EQ(unavailable->width(), 380);
    showAndGrab(*router, QStringLiteral("support-page-composed-chat-off"));

    // The ticket composer opens over the whole area and goes with the model's form.
    EXPECT_EQ(router->ticketComposer().dialog(), nullptr);
    feature->supportCenter().composer().startNew();
    supportPageTestSettle();
    ASSERT_NE(router->ticketComposer().dialog(), nullptr);
    EXPECT_TRUE(router->ticketComposer().dialog()->isVisible());
    EXPECT_EQ(router->ticketComposer().dialog()->geometry(), router->rect());
    showAndGrab(*router, QStringLiteral("support-page-composed-composer"));
    feature->supportCenter().composer().cancel();
    supportPageTestSettle();
    EXPECT_EQ(router->ticketComposer().dialog(), nullptr);

    feature->accountChanged("b", false);
    supportPageTestSettle();
    page->rebuildNow();
    EXPECT_EQ(feature->supportCenter().faq().loadState(), LoadState::idle());
    EXPECT_TRUE(page->findChildren<FAQRow*>().isEmpty());
    router.reset();
    supportPageTestSettle();
}

// The ticket toast as the program shows it, in the settings area's router:
// centred where the other pages' toasts are (the settings page's own, in a
// router of the same size) and 44 above the bottom, whether the columns stand
// side by side (the toast then crosses the gap beside the chat column, as on
// the invitation page) or are stacked. The ticket is typed and sent with real
// key events and a click.
TEST(SupportCenterPageComposedTest, TheTicketToastSitsWhereTheOtherPagesToastsDo) {
    struct Case {
        const char* name;
        int windowWidth;
        QSize router;
        bool stacked;
    };
    for (const Case& c :
         {Case{"side-by-side", 1280, QSize(1047, 716), false}, Case{"side-by-side-wide", 1920, QSize(1687, 980), false},
          Case{"stacked", 900, QSize(823, 716), true}}) {
        SCOPED_TRACE(c.name);
        InMemorySidebarPreferenceStore preferences;
        ShellState shell(preferences, ShellAccountSummary::placeholder(), SidebarDestination::Me, c.windowWidth);
        test::ManualClock clock;
        test::SettingsFeatureFakeWorld world;
        auto feature = world.make();
        feature->accountChanged("a", false);

        // Another page's toast at the same size: the settings page's.
        QRect other;
        {
            auto settingsPage = std::make_unique<SettingsPagesView>(*feature, shell, DesignFrame::M10, clock);
            settingsPage->resize(c.router);
            settingsPage->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsPage.get(), test::patienceMs));
            feature->settings().showToast(QStringLiteral("设置失败，请稍后重试"));
            supportPageTestSettle();
            ASSERT_NE(settingsPage->toast().view(), nullptr);
            other = settingsPage->toast().view()->geometry();
        }
        supportPageTestSettle();

        world.operations->contentSteps.push_back(supportPageTestPage(supportPageTestFAQs(1, 2)));
        auto router = std::make_unique<SettingsPagesView>(*feature, shell, DesignFrame::M16, clock);
        router->resize(c.router);
        router->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(router.get(), test::patienceMs));
        supportPageTestSettle();
        auto* page = qobject_cast<SupportCenterPageView*>(router->page());
        ASSERT_NE(page, nullptr);
        page->rebuildNow();
        EXPECT_EQ(page->stacked(), c.stacked);
        EXPECT_EQ(page->geometry(), router->rect());

        feature->supportCenter().composer().startNew();
        supportPageTestSettle();
        TicketComposerOverlay& composer = router->ticketComposer();
        ASSERT_NE(composer.titleField(), nullptr);
        QLineEdit* title = composer.titleField()->input()->field();
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("cannot connect"));
        composer.description()->editor()->setFocus();
        supportPageTestType(composer.description()->editor(), QStringLiteral("连接失败，请帮忙看看"));
        world.operations->writeSteps.push_back({.value = OperationsTicketWriteResult{}});
        world.operations->ticketSteps.push_back({.value = OperationsTicketPage{}});
        QTest::mouseClick(composer.actions()->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(test::spinUntil([&] {
            return page->toast().view() && page->toast().view()->isVisible() &&
                   page->toast().view()->text() == QStringLiteral("已提交，客服会在工单中回复");
        }));
        supportPageTestSettle();
        const QivToast* toast = page->toast().view();
        const QRect shown(toast->mapTo(router.get(), QPoint()), toast->size());
        // Centres compared doubled: either capsule may round its half width down.
        EXPECT_NEAR(shown.left() * 2 + shown.width(), other.left() * 2 + other.width(), 1)
            << "centred where the settings page's toast is";
        EXPECT_NEAR(shown.left() * 2 + shown.width(), router->width(), 1) << "centred in the area";
        // Where the pages' toasts go: clear of the page's text and controls, at most down to the bottom edge.
        EXPECT_LE(shown.bottom(), router->height() - 1 - QivToastOverlay::controlClearance);
        EXPECT_EQ(test::contentCoveredBy(*toast), QStringList());
        EXPECT_TRUE(router->rect().contains(shown));
        showAndGrab(*router, QStringLiteral("support-page-ticket-toast-") + QString::fromLatin1(c.name));
        router.reset();
        supportPageTestSettle();
    }
}

// A FAQ entry whose title and answer a hostile backend chose: both are shown
// within the bound of their kind, so an open answer costs one bounded layout.
qsizetype colourGlyphsIn(const QString& text) {
    qsizetype glyphs = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype from = 0, to = characters.toNextBoundary(); to != -1; from = to, to = characters.toNextBoundary()) {
        glyphs += colourGlyphs(QStringView(text).sliced(from, to - from));
    }
    return glyphs;
}

TEST(FAQRowHostile, TheTitleAndTheOpenAnswerAreBounded) {
    for (const test::HostileText& hostile : test::hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        OperationsContent faq;
        faq.id = "hostile";
        faq.title = hostile.text.toStdString();
        faq.body = hostile.text.toStdString();
        FAQRow row(faq, true, {});
        row.resize(480, row.heightForWidth(480));
        const QString title = row.toggleButton()->text();
        EXPECT_LE(title.size(), nameBound.units + 1);
        EXPECT_LE(colourGlyphsIn(title), nameBound.pictographs + 1);
        EXPECT_FALSE(title.contains(QLatin1Char('\n')));
        auto* answer = row.findChild<QLabel*>(QStringLiteral("faqAnswer"));
        ASSERT_NE(answer, nullptr);
        const QString shown = answer->property("plainText").toString();
        EXPECT_LE(shown.size(), conversationMessageBound.units + 1);
        EXPECT_LE(colourGlyphsIn(shown), conversationMessageBound.pictographs + 1);
    }
}

}  // namespace
}  // namespace qiv
