#include "CoreKit/Async/Spawn.h"
#include "CoreKit/BoundedText.h"
#include "CoreKit/Unicode.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Views/QivBreakingLabel.h"
#include "DesignKit/Views/QivElidedLabel.h"
#include "DomainKit/DomainError.h"
#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Views/Kit/PageStateView.h"
#include "SettingsFeature/Views/Kit/SettingsButton.h"
#include "SettingsFeature/Views/Kit/StatusText.h"
#include "SettingsFeature/Views/Support/TicketComposerOverlay.h"
#include "SettingsFeature/Views/Support/TicketMessagesView.h"
#include "SettingsFeature/Views/Support/TicketsPanel.h"
#include "SettingsFeature/tests/ScriptedOperations.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/HostileTexts.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qiv {
namespace {

using TicketsPanelTestKind = LoadState::Kind;

void ticketsPanelTestSettle() {
    for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

OperationsTicket ticketsPanelTestTicket(std::string id, std::string status = "open",
                                        std::vector<OperationsTicketMessage> messages = {}) {
    OperationsTicket ticket;
    ticket.id = id;
    ticket.title = "工单 " + id;
    ticket.status = std::move(status);
    ticket.messages = std::move(messages);
    return ticket;
}

OperationsTicketMessage ticketsPanelTestMessage(OperationsTicketMessage::Role role, std::string text) {
    OperationsTicketMessage message;
    message.role = std::move(role);
    message.text = std::move(text);
    return message;
}

// Types `text` into `widget` one UTF-16 unit at a time, as a keyboard without
// a key code for it would (QTest::keyClicks takes only ASCII).
void ticketsPanelTestType(QWidget* widget, const QString& text) {
    for (QChar unit : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(unit), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(unit), Qt::NoModifier);
    }
}

std::size_t ticketsPanelTestScalars(const QString& text) {
    return unicode::scalarCount(text.toStdString());
}

class TicketsPanelTest : public ::testing::Test {
protected:
    TicketsPanelTest() : model(world.services()) {}
    ~TicketsPanelTest() override {
        host.reset();
        ticketsPanelTestSettle();
    }

    test::ScriptedOperations& ops() { return *world.operations; }

    void open(QSize size = QSize(560, 640)) {
        host = std::make_unique<QWidget>();
        host->resize(size);
        auto* stack = new QVBoxLayout(host.get());
        stack->setContentsMargins(20, 20, 20, 20);
        panel = new TicketsPanel(model, model.tickets(), host.get());
        stack->addWidget(panel);
        overlay = new TicketComposerOverlay(model.composer(), *host);
        host->show();
        // Active, so the keyboard focus is real: the dialog's Return asks who holds it.
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), qiv::test::patienceMs));
        settle();
    }
    void settle() {
        ticketsPanelTestSettle();
        panel->rebuildNow();
    }
    void listTickets(std::vector<OperationsTicket> items, std::string next = {}) {
        ops().ticketSteps.push_back({.value = OperationsTicketPage{std::move(items), std::move(next)}});
        test::runTask(model.openTickets());
        settle();
    }
    QImage grab(const QString& name) {
        settle();
        return showAndGrab(*host, QStringLiteral("tickets-panel-") + name);
    }
    template <class T>
    T* child(const QString& name) const {
        return host->findChild<T*>(name);
    }
    QAbstractButton* button(const QString& text) const {
        for (auto* candidate : host->findChildren<QAbstractButton*>()) {
            if (candidate->text() == text && candidate->isVisibleTo(host.get())) return candidate;
        }
        return nullptr;
    }
    QStringList labels(QWidget* within) const {
        QStringList texts;
        if (!within) return texts;
        for (auto* label : within->findChildren<QLabel*>()) {
            if (label->isVisibleTo(within) && !label->text().isEmpty()) texts << label->text();
        }
        return texts;
    }
    std::vector<TicketRow*> rows() const {
        std::vector<TicketRow*> found;
        for (auto* row : host->findChildren<TicketRow*>()) found.push_back(row);
        std::sort(found.begin(), found.end(), [](TicketRow* a, TicketRow* b) { return a->y() < b->y(); });
        return found;
    }
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    QColor pixel(const QImage& image, QWidget* widget, QPoint at) const {
        const QPoint point = widget->mapTo(host.get(), at) * image.devicePixelRatio();
        return image.pixelColor(point);
    }

    test::ScriptedSettingsWorld world;
    SupportCenterModel model;
    std::unique_ptr<QWidget> host;
    TicketsPanel* panel = nullptr;
    TicketComposerOverlay* overlay = nullptr;
};

// Idle and a first load with nothing listed show the loading stand-in; a
// failed first page its message with "重新加载", which loads the first page
// again; a loaded empty list "还没有工单" without any action.
TEST_F(TicketsPanelTest, ListAreaStandIns) {
    open();
    ASSERT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Idle);
    grab(QStringLiteral("idle"));
    EXPECT_TRUE(labels(child<PageStateView>(QStringLiteral("ticketsState"))).contains(QStringLiteral("正在加载…")));
    EXPECT_TRUE(labels(panel).contains(QStringLiteral("我的工单")));
    EXPECT_FALSE(labels(panel).contains(QStringLiteral("还没有工单"))) << "idle is not empty";
    EXPECT_TRUE(ops().ticketCursors.empty()) << "the panel starts no load of its own";

    OneShot<int> gate;
    ops().ticketSteps.push_back({.error = std::make_exception_ptr(DomainError::network()), .gate = gate});
    bool done = false;
    spawn([this, &done]() -> QCoro::Task<void> {
        co_await model.tickets().load(false);
        done = true;
    });
    settle();
    ASSERT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Loading);
    grab(QStringLiteral("loading"));
    EXPECT_TRUE(labels(child<PageStateView>(QStringLiteral("ticketsState"))).contains(QStringLiteral("正在加载…")));
    gate.resolve(0);
    settle();
    ASSERT_TRUE(done);
    ASSERT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Failed);
    grab(QStringLiteral("failed"));
    const QStringList failed = labels(child<PageStateView>(QStringLiteral("ticketsState")));
    EXPECT_TRUE(failed.contains(model.tickets().loadState().text())) << failed.join(u'|').toStdString();
    EXPECT_FALSE(model.tickets().loadState().text().isEmpty());

    ops().ticketSteps.push_back({.value = OperationsTicketPage{{ticketsPanelTestTicket("a")}, ""}});
    click(button(QStringLiteral("重新加载")));
    settle();
    ASSERT_EQ(ops().ticketCursors, (std::vector<std::string>{"", ""})) << "the first page again";
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(child<QWidget>(QStringLiteral("ticketsState")), nullptr);

    ops().ticketSteps.push_back({.value = OperationsTicketPage{}});
    test::runTask(model.tickets().load(false));
    settle();
    grab(QStringLiteral("empty"));
    auto* empty = child<PageStateView>(QStringLiteral("ticketsState"));
    EXPECT_TRUE(labels(empty).contains(QStringLiteral("还没有工单")));
    EXPECT_TRUE(empty->findChildren<QAbstractButton*>().isEmpty()) << "no action when empty";
    EXPECT_EQ(button(QStringLiteral("加载更多")), nullptr);
}

// Rows in list order, 56 high one under the other; "加载更多" while there is
// a cursor, in every load state, loading the next page; a failed reload or a
// load under way leaves the rows on screen without any message.
TEST_F(TicketsPanelTest, RowsAndLoadMore) {
    open();
    listTickets(
        {ticketsPanelTestTicket("a", "resolved"), ticketsPanelTestTicket("b", "pending"), ticketsPanelTestTicket("c")},
        "c3");
    grab(QStringLiteral("rows"));
    const std::vector<TicketRow*> shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->height(), 56);
        EXPECT_EQ(shown[i]->title(), QString::fromStdString(model.tickets().items()[i].title));
        if (i > 0) EXPECT_EQ(shown[i]->y(), shown[i - 1]->y() + 56);
    }
    EXPECT_EQ(shown[0]->width(), panel->width() - 2 * TicketsPanel::inset);
    auto* create = child<SettingsButton>(QStringLiteral("ticketsNew"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->height(), 34);
    EXPECT_EQ(create->mapTo(panel, QPoint(create->width(), 0)).x(), panel->width() - TicketsPanel::inset);
    auto* back = child<QAbstractButton>(QStringLiteral("ticketsBack"));
    EXPECT_EQ(back->mapTo(panel, QPoint()).x(), TicketsPanel::inset);
    ASSERT_NE(button(QStringLiteral("加载更多")), nullptr);

    ops().ticketSteps.push_back({.value = OperationsTicketPage{{ticketsPanelTestTicket("d")}, ""}});
    click(button(QStringLiteral("加载更多")));
    settle();
    EXPECT_EQ(ops().ticketCursors.back(), "c3");
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(button(QStringLiteral("加载更多")), nullptr) << "no cursor, no link";

    ops().ticketSteps.push_back({.error = std::make_exception_ptr(DomainError::network())});
    test::runTask(model.tickets().load(false));
    settle();
    ASSERT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Failed);
    EXPECT_EQ(rows().size(), 4u);
    EXPECT_EQ(child<QWidget>(QStringLiteral("ticketsState")), nullptr);
    EXPECT_FALSE(labels(panel).contains(model.tickets().loadState().text()));

    // A first page under way while rows are listed: they stay, and so does the link.
    listTickets({ticketsPanelTestTicket("a")}, "c1");
    OneShot<int> gate;
    ops().ticketSteps.push_back({.value = OperationsTicketPage{{ticketsPanelTestTicket("a")}, "c1"}, .gate = gate});
    spawn([this]() -> QCoro::Task<void> { co_await model.tickets().load(false); });
    settle();
    ASSERT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Loading);
    grab(QStringLiteral("rows-loading"));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(child<QWidget>(QStringLiteral("ticketsState")), nullptr);
    EXPECT_NE(button(QStringLiteral("加载更多")), nullptr);
    gate.resolve(0);
    settle();
    EXPECT_EQ(model.tickets().loadState().kind(), TicketsPanelTestKind::Loaded);
}

// A longer list scrolls; the offset stays when the next page arrives, and a
// change of the model the panel does not show (the composer) rebuilds nothing.
TEST_F(TicketsPanelTest, ScrollOffsetSurvivesChanges) {
    std::vector<OperationsTicket> tickets;
    for (int i = 0; i < 20; ++i) tickets.push_back(ticketsPanelTestTicket("t" + std::to_string(i)));
    open();
    listTickets(tickets, "more");
    auto* area = child<QScrollArea>(QStringLiteral("ticketsRows"));
    ASSERT_NE(area, nullptr);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 300);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setValue(300);
    TicketRow* first = rows().front();

    model.composer().startNew();
    model.composer().update(QStringLiteral("标题"), std::nullopt);
    settle();
    EXPECT_EQ(rows().front(), first) << "the composer is none of the panel's business";
    EXPECT_EQ(child<QScrollArea>(QStringLiteral("ticketsRows"))->verticalScrollBar()->value(), 300);
    model.composer().cancel();

    ops().ticketSteps.push_back({.value = OperationsTicketPage{{ticketsPanelTestTicket("t20")}, ""}});
    test::runTask(model.tickets().load(true));
    settle();
    EXPECT_EQ(child<QScrollArea>(QStringLiteral("ticketsRows"))->verticalScrollBar()->value(), 300);
    grab(QStringLiteral("scrolled"));
    // The new page's row is there at the end; only the rows in sight are made.
    auto* bar = child<QScrollArea>(QStringLiteral("ticketsRows"))->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    ASSERT_NE(panel->rowWidget(QStringLiteral("t20")), nullptr);
    EXPECT_TRUE(panel->rowWidget(QStringLiteral("t20"))->isVisible());
    EXPECT_EQ(panel->rowWidget(QStringLiteral("t0")), nullptr);
    EXPECT_LT(panel->rowsMade(), 21);
}

// However many tickets a page brings, the list makes only the rows in sight:
// five and five thousand make as many, also after scrolling to the end, where
// the last ticket's row opens it; Tab goes from row to row.
TEST_F(TicketsPanelTest, TheListMakesOnlyTheRowsInSight) {
    std::vector<int> opened;
    std::vector<int> ended;
    open(QSize(560, 320));
    for (const test::HostileCount& count : test::hostileCounts()) {
        SCOPED_TRACE(count.name);
        std::vector<OperationsTicket> tickets;
        for (int i = 0; i < count.records; ++i) tickets.push_back(ticketsPanelTestTicket("n" + std::to_string(i)));
        listTickets(tickets, "more");
        auto* area = child<QScrollArea>(QStringLiteral("ticketsRows"));
        ASSERT_NE(area, nullptr);
        const int inSight = area->viewport()->height() / TicketRow::rowHeight + 3;
        EXPECT_LE(panel->rowsMade(), inSight);
        EXPECT_LT(panel->rowsMade(), count.records);
        opened.push_back(panel->rowsMade());
        grab(QStringLiteral("count-rows-%1").arg(count.records));

        auto* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        const QString lastId = QStringLiteral("n%1").arg(count.records - 1);
        TicketRow* last = panel->rowWidget(lastId);
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
        EXPECT_NE(button(QStringLiteral("加载更多")), nullptr);
        EXPECT_LE(panel->rowsMade(), inSight);
        ended.push_back(panel->rowsMade());

        // Tab from the first row walks down past the rows first in sight.
        bar->setValue(0);
        settle();
        panel->rowWidget(QStringLiteral("n0"))->setFocus(Qt::TabFocusReason);
        const int steps = std::min(count.records - 1, 8);
        for (int step = 1; step <= steps; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), panel->rowWidget(QStringLiteral("n%1").arg(step))) << step;
        }
        bar->setValue(bar->maximum());
        settle();
        click(panel->rowWidget(lastId));
        EXPECT_EQ(model.panel(), SupportCenterModel::Panel::ticket(lastId.toStdString()));
        model.backToHome();
        settle();
    }
    EXPECT_EQ(opened[0], opened[1]);
}

// The rows follow the ticket list model: a reload that changes one ticket's
// status changes its row in place; the rows and the keyboard focus stay.
TEST_F(TicketsPanelTest, AReloadChangesOnlyTheRowsItTouches) {
    open();
    listTickets({ticketsPanelTestTicket("a"), ticketsPanelTestTicket("b")}, "c2");
    const std::vector<TicketRow*> before = rows();
    ASSERT_EQ(before.size(), 2u);
    before[1]->setFocus();
    ops().ticketSteps.push_back(
        {.value = OperationsTicketPage{{ticketsPanelTestTicket("a"), ticketsPanelTestTicket("b", "resolved")}, "c2"}});
    test::runTask(model.tickets().load(false));
    settle();
    const std::vector<TicketRow*> after = rows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[1]->status().label, QStringLiteral("已解决"));
    EXPECT_EQ(after[1]->accessibleName(), after[1]->title() + QStringLiteral("，已解决"));
    EXPECT_TRUE(after[1]->hasFocus());
    grab(QStringLiteral("row-changed-in-place"));
}

// Only the exact word "resolved" reads as solved, in the success colour; the
// row and the conversation's status agree.
TEST_F(TicketsPanelTest, StatusLabels) {
    struct Case {
        std::string status;
        QString label;
        QivColorToken token;
    };
    const std::vector<Case> cases = {
        {"resolved", QStringLiteral("已解决"), QivColors::Text::success},
        {"pending", QStringLiteral("处理中"), QivColors::Text::tertiary},
        {"open", QStringLiteral("等待客服回复"), QivColors::Text::tertiary},
        {"", QStringLiteral("等待客服回复"), QivColors::Text::tertiary},
        {"closed", QStringLiteral("等待客服回复"), QivColors::Text::tertiary},
        {"Resolved", QStringLiteral("等待客服回复"), QivColors::Text::tertiary},
    };
    std::vector<OperationsTicket> tickets;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tickets.push_back(ticketsPanelTestTicket("s" + std::to_string(i), cases[i].status));
    }
    open(QSize(560, 760));
    listTickets(tickets);
    grab(QStringLiteral("statuses"));
    const std::vector<TicketRow*> shown = rows();
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].status);
        EXPECT_EQ(shown[i]->status().label, cases[i].label);
        EXPECT_EQ(shown[i]->status().token, cases[i].token);
    }
    // Each opening rebuilds the panel, rows included.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].status);
        model.tickets().open(tickets[i].id);
        settle();
        auto* status = child<StatusText>(QStringLiteral("ticketDetailStatus"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), cases[i].label);
        EXPECT_EQ(status->token(), cases[i].token);
        model.backToHome();
        settle();
    }
}

// A ticket's messages are what the chat's answers are: whatever a peer wrote,
// bounded with the cut note, wrapped inside their bubble (never wider than the
// panel) and laid out once per width; the title is cut to the header with the
// whole in its tooltip.
TEST_F(TicketsPanelTest, HostileMessagesAreBoundedWrappedAndLaidOutOncePerWidth) {
    using Role = OperationsTicketMessage::Role;
    std::vector<OperationsTicketMessage> messages;
    for (const test::HostileText& hostile : test::hostileTexts()) {
        messages.push_back(ticketsPanelTestMessage(Role::support(), hostile.text.toStdString()));
    }
    messages.push_back(ticketsPanelTestMessage(Role::user(), std::string(300000, 'x')));
    OperationsTicket ticket = ticketsPanelTestTicket("h", "open", messages);
    ticket.title = test::hostileTexts().back().text.toStdString();
    open(QSize(560, 640));
    listTickets({ticket});
    click(rows()[0]);
    ASSERT_EQ(model.panel(), SupportCenterModel::Panel::ticket("h"));
    grab(QStringLiteral("hostile"));

    const QRect panelRect(panel->mapTo(host.get(), QPoint()), panel->size());
    EXPECT_EQ(panel->width(), 560 - 40) << "nothing widens the panel";
    auto* title = child<QivElidedLabel>(QStringLiteral("ticketDetailTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_LE(title->mapTo(host.get(), QPoint(title->width(), 0)).x(), panelRect.right() + 1);
    EXPECT_NE(title->shownText(), title->text());
    EXPECT_FALSE(title->toolTip().isEmpty());
    const QString cut = QStringLiteral("…（消息过长，已截断）");
    auto* view = child<TicketMessagesView>(QStringLiteral("ticketMessages"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->count(), int(messages.size()));
    // Each bubble as it comes into sight.
    const auto bubbleOf = [&](std::size_t i) {
        view->scrollToMessage(int(i));
        ticketsPanelTestSettle();
        return view->bubble(int(i));
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i < test::hostileTexts().size() ? test::hostileTexts()[i].name : "300,000 letters");
        auto* bubble = bubbleOf(i);
        ASSERT_NE(bubble, nullptr);
        auto* text = dynamic_cast<QivBreakingLabel*>(bubble->findChild<QLabel*>(QStringLiteral("ticketMessageText")));
        ASSERT_NE(text, nullptr);
        EXPECT_LE(text->text().size(), conversationMessageBound.units + cut.size());
        EXPECT_FALSE(text->text().contains(QChar(u'\u202E')));
        const QRect placed(bubble->mapTo(host.get(), QPoint()), bubble->size());
        EXPECT_GE(placed.left(), panelRect.left());
        EXPECT_LE(placed.right(), panelRect.right());
        EXPECT_LE(text->width(), bubble->width());
        EXPECT_LE(text->layoutCount(), 4) << "the bubble's width and the sizes a layout pass tries";
        const int before = text->layoutCount();
        text->repaint();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, 4));
        text->repaint();
        EXPECT_EQ(text->layoutCount(), before) << "nothing more per paint or click";
    }
    auto* last = bubbleOf(messages.size() - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->findChild<QLabel*>(QStringLiteral("ticketMessageText"))->text().endsWith(cut));

    host->resize(700, 640);
    settle();
    grab(QStringLiteral("hostile-wider"));
    for (std::size_t i = 0; i < messages.size(); ++i) {
        auto* text = bubbleOf(i)->findChild<QivBreakingLabel*>(QStringLiteral("ticketMessageText"));
        EXPECT_LE(text->layoutCount(), 4 + 2) << i << ": the new width, and one a layout pass tries";
    }
}

// However many messages a ticket holds, its conversation makes and measures
// only the bubbles in sight: five, five thousand and three hundred of the
// longest the bound allows lay out as many texts when opened, scrolled to
// the end and resized, and the last message is reached by the keyboard.
TEST_F(TicketsPanelTest, AConversationMakesOnlyTheBubblesInSight) {
    using Role = OperationsTicketMessage::Role;
    struct Seen {
        int made = 0;
        int measured = 0;
        int layouts = 0;
    };
    const auto seen = [](TicketMessagesView& view) {
        Seen now{view.bubblesMade(), view.measured(), 0};
        // The label has no meta-object of its own: found among the labels.
        for (auto* label : view.findChildren<QLabel*>())
            if (auto* text = dynamic_cast<QivBreakingLabel*>(label)) now.layouts += text->layoutCount();
        return now;
    };
    const std::string line = QString(300, QChar(u'\u6C49')).toStdString();
    const std::string longest = QString(int(conversationMessageBound.characters), QChar(u'\u6C49')).toStdString();
    struct Count {
        const char* name;
        int records;
        const std::string* text;
    };
    std::vector<Count> counts;
    for (const test::HostileCount& count : test::hostileCounts()) counts.push_back({count.name, count.records, &line});
    counts.push_back({"300 of the longest", 300, &longest});
    std::vector<Seen> opened;
    std::vector<Seen> ended;
    std::vector<Seen> resized;
    open(QSize(560, 640));
    for (std::size_t c = 0; c < counts.size(); ++c) {
        SCOPED_TRACE(counts[c].name);
        std::vector<OperationsTicketMessage> messages;
        for (int i = 0; i < counts[c].records; ++i)
            messages.push_back(ticketsPanelTestMessage(i % 2 ? Role::support() : Role::user(),
                                                       std::to_string(i) + " " + *counts[c].text));
        const std::string id = "t" + std::to_string(c);
        host->resize(560, 640);
        listTickets({ticketsPanelTestTicket(id, "open", std::move(messages))});
        model.tickets().open(id);
        settle();
        auto* view = child<TicketMessagesView>(QStringLiteral("ticketMessages"));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->count(), counts[c].records);
        EXPECT_LT(view->bubblesMade(), 5) << "five messages are more than the view shows";
        opened.push_back(seen(*view));
        grab(QStringLiteral("count-%1").arg(c));

        view->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(view, Qt::Key_End);
        ticketsPanelTestSettle();
        QWidget* last = view->bubble(counts[c].records - 1);
        ASSERT_NE(last, nullptr);
        const QRect lastInView(last->mapTo(view->viewport(), QPoint()), last->size());
        EXPECT_EQ(lastInView.bottom(), view->viewport()->height() - 1) << "the end shows the last bubble's end";
        EXPECT_TRUE(last->findChild<QLabel*>(QStringLiteral("ticketMessageText"))
                        ->text()
                        .startsWith(QString::number(counts[c].records - 1) + QStringLiteral(" ")));
        EXPECT_LT(view->bubblesMade(), 5);
        ended.push_back(seen(*view));
        grab(QStringLiteral("count-%1-end").arg(c));
        QTest::keyClick(view, Qt::Key_Home);
        ticketsPanelTestSettle();
        EXPECT_NE(view->bubble(0), nullptr);
        EXPECT_EQ(view->bubble(0)->y(), 0);

        host->resize(720, 640);
        settle();
        resized.push_back(seen(*view));
        model.backToHome();
        settle();
    }
    ASSERT_EQ(opened.size(), counts.size());
    // Five and five thousand of one text: the same work.
    EXPECT_EQ(opened[1].made, opened[0].made);
    EXPECT_EQ(opened[1].measured, opened[0].measured);
    EXPECT_EQ(opened[1].layouts, opened[0].layouts);
    EXPECT_EQ(resized[1].made, resized[0].made);
    for (std::size_t c = 0; c < counts.size(); ++c) {
        SCOPED_TRACE(counts[c].name);
        EXPECT_LE(opened[c].measured, opened[c].made + 1);
        EXPECT_LE(opened[c].layouts, 2 * opened[c].made);
        EXPECT_LE(ended[c].measured - opened[c].measured, 2 * ended[c].made + 2) << "the end is measured from the end";
        EXPECT_LE(resized[c].measured - ended[c].measured, 2 * resized[c].made + 4);
    }
}

// A resize breaks each bubble's lines once, at the bubble's new width: the
// measuring that places the bubbles, its layout and its paint all use those
// lines, and a repaint or a click breaks nothing again. Colour emoji make a
// second breaking costly (each line's end decodes its glyph's picture).
TEST_F(TicketsPanelTest, AResizeBreaksEachBubbleOnce) {
    using Role = OperationsTicketMessage::Role;
    QString emoji;
    for (char32_t code = 0x1F300; emoji.size() < 600; ++code) {
        emoji += QString::fromUcs4(&code, 1);
        if (code % 8 == 0) emoji += QStringLiteral(" 你好 ");
    }
    std::vector<OperationsTicketMessage> messages;
    for (int i = 0; i < 6; ++i)
        messages.push_back(ticketsPanelTestMessage(i % 2 ? Role::support() : Role::user(),
                                                   std::to_string(i) + " " + emoji.toStdString()));
    open(QSize(560, 640));
    listTickets({ticketsPanelTestTicket("e", "open", std::move(messages))});
    model.tickets().open("e");
    settle();
    auto* view = child<TicketMessagesView>(QStringLiteral("ticketMessages"));
    ASSERT_NE(view, nullptr);
    const auto shown = [view] {
        std::map<QivBreakingLabel*, int> layouts;
        for (auto* bubble : view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!bubble->isVisible()) continue;
            // The label has no meta-object of its own.
            auto* text =
                dynamic_cast<QivBreakingLabel*>(bubble->findChild<QLabel*>(QStringLiteral("ticketMessageText")));
            if (text) layouts.emplace(text, text->layoutCount());
        }
        return layouts;
    };
    grab(QStringLiteral("emoji"));
    for (const int width : {720, 640, 800, 600}) {
        SCOPED_TRACE(width);
        const auto before = shown();
        const int viewWidth = view->viewport()->width();
        host->resize(width, 640);
        grab(QStringLiteral("emoji-%1").arg(width));
        ASSERT_NE(view->viewport()->width(), viewWidth);
        const auto after = shown();
        int kept = 0;
        for (const auto& [text, layouts] : after) {
            const auto found = before.find(text);
            if (found == before.end()) continue;
            ++kept;
            EXPECT_EQ(layouts, found->second + 1) << text->parentWidget()->objectName().toStdString();
            text->repaint();
            QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, 4));
            text->repaint();
            EXPECT_EQ(text->layoutCount(), layouts) << "nothing more per paint or click";
        }
        EXPECT_GE(kept, 1) << "a bubble in sight before and after";
    }
}

// A row opens its conversation: no "提交新问题", the title and status, one
// bubble per message (support in the brand tint, the user and unknown
// authors as "我" on the page colour) and "继续沟通", also for a solved
// ticket, which opens the append form. "返回" goes to the list, then home.
TEST_F(TicketsPanelTest, Conversation) {
    using Role = OperationsTicketMessage::Role;
    open();
    listTickets({ticketsPanelTestTicket("a"),
                 ticketsPanelTestTicket("b", "resolved",
                                        {ticketsPanelTestMessage(Role::user(), "连不上，一直转圈"),
                                         ticketsPanelTestMessage(Role::support(), "请尝试切换线路后重新连接。"),
                                         ticketsPanelTestMessage(Role::other("bot"), "自动回复")})});
    const auto backAt = [this] {
        auto* back = child<QWidget>(QStringLiteral("ticketsBack"));
        return back ? back->mapTo(host.get(), QPoint()) : QPoint(-1, -1);
    };
    const QPoint backOnList = backAt();
    const int headerOnList = child<QWidget>(QStringLiteral("ticketsHeader"))->height();
    click(rows()[1]);
    ASSERT_EQ(model.panel(), SupportCenterModel::Panel::ticket("b"));
    const QImage image = grab(QStringLiteral("conversation"));
    EXPECT_EQ(backAt(), backOnList) << "\"返回\" stays where it was on the list";
    EXPECT_EQ(child<QWidget>(QStringLiteral("ticketsHeader"))->height(), headerOnList);
    EXPECT_EQ(child<QWidget>(QStringLiteral("ticketsNew")), nullptr);
    EXPECT_FALSE(labels(panel).contains(QStringLiteral("我的工单")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("ticketDetailTitle"))->text(), QStringLiteral("工单 b"));

    struct Bubble {
        QString sender;
        QString text;
        QivColorToken senderColour;
        QivColorToken fill;
    };
    const std::vector<Bubble> expected = {
        {QStringLiteral("我"), QStringLiteral("连不上，一直转圈"), QivColors::Text::secondary,
         QivColors::Background::page},
        {QStringLiteral("客服回复"), QStringLiteral("请尝试切换线路后重新连接。"), QivColors::Text::brand,
         QivColors::Background::brandTint},
        {QStringLiteral("我"), QStringLiteral("自动回复"), QivColors::Text::secondary, QivColors::Background::page},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        auto* bubble = child<QWidget>(QStringLiteral("ticketMessage-") + QString::number(i));
        ASSERT_NE(bubble, nullptr);
        auto* sender = bubble->findChild<QLabel*>(QStringLiteral("ticketMessageSender"));
        auto* text = bubble->findChild<QLabel*>(QStringLiteral("ticketMessageText"));
        EXPECT_EQ(sender->text(), expected[i].sender);
        EXPECT_EQ(sender->palette().color(QPalette::WindowText), expected[i].senderColour.color());
        EXPECT_EQ(text->text(), expected[i].text);
        // Selectable with the mouse: a drag across the text selects it.
        auto* breaking = dynamic_cast<QivBreakingLabel*>(text);
        ASSERT_NE(breaking, nullptr);
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(1, text->height() / 2));
        QTest::mouseMove(text, QPoint(text->width() - 1, text->height() / 2));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 1, text->height() / 2));
        EXPECT_EQ(breaking->selection(), expected[i].text);
        EXPECT_EQ(text->mapTo(bubble, QPoint()), QPoint(14, 14 + sender->height() + 6));
        EXPECT_EQ(pixel(image, bubble, QPoint(bubble->width() - 6, bubble->height() / 2)), expected[i].fill.color());
        EXPECT_EQ(bubble->width(), panel->width() - 2 * TicketsPanel::inset);
        if (i > 0) {
            auto* above = child<QWidget>(QStringLiteral("ticketMessage-") + QString::number(i - 1));
            EXPECT_EQ(bubble->y(), above->y() + above->height() + 10);
        }
    }

    auto* append = child<SettingsButton>(QStringLiteral("ticketAppend"));
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(append->size(), QSize(160, 40));
    click(append);
    ASSERT_TRUE(model.composer().draft());
    EXPECT_EQ(model.composer().draft()->ticketId, std::optional<std::string>("b"));
    ASSERT_NE(overlay->dialog(), nullptr);
    EXPECT_EQ(overlay->header()->titleLabel()->text(), QStringLiteral("追加消息"));
    EXPECT_EQ(overlay->titleField(), nullptr);
    EXPECT_EQ(overlay->titleCounter(), nullptr);
    EXPECT_EQ(overlay->textCounter()->text(), QStringLiteral("0/2500"));
    grab(QStringLiteral("composer-append"));
    QTest::keyClick(overlay->description()->editor(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model.composer().draft());
    EXPECT_EQ(overlay->dialog(), nullptr);

    click(child<QWidget>(QStringLiteral("ticketsBack")));
    EXPECT_EQ(model.panel(), SupportCenterModel::Panel::tickets());
    EXPECT_NE(child<QWidget>(QStringLiteral("ticketsNew")), nullptr);
    click(child<QWidget>(QStringLiteral("ticketsBack")));
    EXPECT_EQ(model.panel(), SupportCenterModel::Panel::home());
}

// Closing the composer hands the keyboard back to the control that opened
// it, and a reload that rebuilds the panel keeps it on that control; never
// to a field elsewhere in the window, where hiding the dialog sends it.
TEST_F(TicketsPanelTest, ClosingTheComposerReturnsTheFocusToThePage) {
    using Role = OperationsTicketMessage::Role;
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    auto* elsewhere = new QLineEdit;
    elsewhere->setObjectName(QStringLiteral("elsewhere"));
    column->addWidget(elsewhere);
    auto* page = new QWidget;
    page->setFocusPolicy(Qt::StrongFocus);
    auto* inside = new QVBoxLayout(page);
    panel = new TicketsPanel(model, model.tickets(), page);
    inside->addWidget(panel);
    column->addWidget(page, 1);
    overlay = new TicketComposerOverlay(model.composer(), *page);
    window->resize(560, 680);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qiv::test::patienceMs));
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto name = [](QWidget* widget) { return widget ? widget->objectName() : QStringLiteral("(none)"); };

    const OperationsTicket ticket =
        ticketsPanelTestTicket("b", "open", {ticketsPanelTestMessage(Role::user(), "连不上")});
    ops().ticketSteps.push_back({.value = OperationsTicketPage{{ticket}, {}}});
    test::runTask(model.openTickets());
    ticketsPanelTestSettle();
    panel->rebuildNow();
    model.tickets().open("b");
    ticketsPanelTestSettle();
    panel->rebuildNow();

    auto* append = window->findChild<SettingsButton*>(QStringLiteral("ticketAppend"));
    ASSERT_NE(append, nullptr);
    append->setFocus();
    QTest::mouseClick(append, Qt::LeftButton, {}, append->rect().center());
    ticketsPanelTestSettle();
    ASSERT_NE(overlay->dialog(), nullptr);
    EXPECT_TRUE(overlay->dialog()->isAncestorOf(focused())) << name(focused()).toStdString();
    QTest::keyClick(overlay->description()->editor(), Qt::Key_Escape);
    ticketsPanelTestSettle();
    ASSERT_EQ(overlay->dialog(), nullptr);
    EXPECT_EQ(focused(), append) << name(focused()).toStdString();

    // Sent: the reload rebuilds the conversation, and the button goes with it.
    append->setFocus();
    QTest::mouseClick(append, Qt::LeftButton, {}, append->rect().center());
    ticketsPanelTestSettle();
    ticketsPanelTestType(overlay->description()->editor(), QStringLiteral("还是不行"));
    OperationsTicket answered = ticket;
    answered.messages.push_back(ticketsPanelTestMessage(Role::user(), "还是不行"));
    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{}});
    ops().ticketSteps.push_back({.value = OperationsTicketPage{{answered}, {}}});
    QTest::mouseClick(overlay->actions()->confirmButton(), Qt::LeftButton);
    for (int turn = 0; turn < 4; ++turn) {
        ticketsPanelTestSettle();
        panel->rebuildNow();
    }
    ASSERT_EQ(overlay->dialog(), nullptr);
    ASSERT_EQ(model.tickets().current()->messages.size(), 2u);
    EXPECT_NE(focused(), elsewhere);
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("ticketAppend")) << "the rebuilt conversation's own button";

    panel = nullptr;
    overlay = nullptr;
    window.reset();
    ticketsPanelTestSettle();
}

// Counters count Unicode scalars.
TEST(TicketComposerCounterTest, CountsScalars) {
    EXPECT_EQ(TicketComposerOverlay::counterText(QString(), 100), QStringLiteral("0/100"));
    EXPECT_EQ(TicketComposerOverlay::counterText(QStringLiteral("twelve chars"), 100), QStringLiteral("12/100"));
    EXPECT_EQ(TicketComposerOverlay::counterText(QString::fromUtf8("👍"), 2500), QStringLiteral("1/2500"));
    EXPECT_EQ(TicketComposerOverlay::counterText(QString::fromUtf8("🇨🇳"), 2500), QStringLiteral("2/2500"));
    EXPECT_EQ(TicketComposerOverlay::counterText(QString::fromUtf8("e\u0301"), 2500), QStringLiteral("2/2500"));
}

// The new-ticket form: title with its counter over the description; typing
// past 100 in the title or pasting past 2500 into the description keeps the
// bound; a character of several scalars crossing it goes whole; Return in the
// description starts a line and in the title does nothing.
TEST_F(TicketsPanelTest, NewTicketFormClipsAtItsBounds) {
    open();
    listTickets({ticketsPanelTestTicket("a")});
    EXPECT_EQ(overlay->dialog(), nullptr);
    click(child<QWidget>(QStringLiteral("ticketsNew")));
    ASSERT_NE(overlay->dialog(), nullptr);
    grab(QStringLiteral("composer-new"));
    EXPECT_EQ(overlay->header()->titleLabel()->text(), QStringLiteral("提交问题"));
    EXPECT_EQ(overlay->header()->messageLabel(), nullptr);
    ASSERT_NE(overlay->titleField(), nullptr);
    EXPECT_EQ(overlay->titleField()->input()->accessibleName(), QStringLiteral("问题标题"));
    EXPECT_EQ(overlay->titleCounter()->text(), QStringLiteral("0/100"));
    EXPECT_EQ(overlay->textCounter()->text(), QStringLiteral("0/2500"));
    EXPECT_TRUE(overlay->error()->isHidden());
    EXPECT_EQ(overlay->actions()->confirmButton()->text(), QStringLiteral("提交"));
    EXPECT_TRUE(overlay->actions()->confirmButton()->isEnabled()) << "empty fields are judged on submit";
    EXPECT_EQ(overlay->dialog()->findChild<QWidget*>(QStringLiteral("ticketComposerText"))->height(), 140);
    QPlainTextEdit* editor = overlay->description()->editor();
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("请描述遇到的问题"));
    EXPECT_TRUE(overlay->description()->showsPlaceholder());
    EXPECT_TRUE(overlay->description()->placeholder()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(overlay->description()->placeholder()->pos(), QPoint(13, 8));
    EXPECT_EQ(overlay->textCounter()->alignment() & Qt::AlignRight, Qt::AlignRight);

    // A click on the placeholder reaches the editor.
    overlay->titleField()->setFocus();
    const QPoint onPlaceholder = overlay->description()->placeholder()->geometry().center();
    QWidget* target = overlay->description()->childAt(onPlaceholder);
    ASSERT_EQ(target, editor->viewport());
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(overlay->description(), onPlaceholder));
    settle();
    EXPECT_TRUE(editor->hasFocus());

    QLineEdit* title = overlay->titleField()->input()->field();
    title->setFocus();
    QTest::keyClicks(title, QString(100, QLatin1Char('t')));
    settle();
    EXPECT_EQ(overlay->titleCounter()->text(), QStringLiteral("100/100"));
    QTest::keyClick(title, Qt::Key_X);
    settle();
    EXPECT_EQ(model.composer().draft()->title, QString(100, QLatin1Char('t')));
    EXPECT_EQ(title->text(), QString(100, QLatin1Char('t'))) << "the 101st character changes nothing";
    EXPECT_EQ(overlay->titleCounter()->text(), QStringLiteral("100/100"));
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_TRUE(ops().writeCalls.empty()) << "Return in the title sends nothing";
    EXPECT_FALSE(model.composer().draft()->error);

    QTest::keyClick(title, Qt::Key_Backspace);
    settle();
    ASSERT_EQ(overlay->titleCounter()->text(), QStringLiteral("99/100"));
    ticketsPanelTestType(title, QString::fromUtf8("e\u0301"));
    settle();
    EXPECT_EQ(ticketsPanelTestScalars(title->text()), 99u) << "an accented e crossing the bound goes whole";
    EXPECT_EQ(overlay->titleCounter()->text(), QStringLiteral("99/100"));

    QGuiApplication::clipboard()->setText(QString(3000, QLatin1Char('d')));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(editor->toPlainText(), QString(2500, QLatin1Char('d')));
    EXPECT_EQ(model.composer().draft()->text, editor->toPlainText());
    EXPECT_EQ(overlay->textCounter()->text(), QStringLiteral("2500/2500"));
    EXPECT_EQ(editor->textCursor().position(), 2500) << "the caret at the end of what was kept";
    EXPECT_FALSE(overlay->description()->showsPlaceholder());
    QTest::keyClick(editor, Qt::Key_Z);
    settle();
    EXPECT_EQ(editor->toPlainText(), QString(2500, QLatin1Char('d')));

    // Return starts a line in the description, the form is not sent.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    ticketsPanelTestType(editor, QStringLiteral("第一行"));
    QTest::keyClick(editor, Qt::Key_Return);
    ticketsPanelTestType(editor, QStringLiteral("第二行"));
    settle();
    EXPECT_EQ(model.composer().draft()->text, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(overlay->textCounter()->text(), QStringLiteral("7/2500"));
    EXPECT_TRUE(ops().writeCalls.empty());
    EXPECT_NE(overlay->dialog(), nullptr);
    // Typing in the middle keeps the caret where it was.
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(3);
    editor->setTextCursor(cursor);
    ticketsPanelTestType(editor, QStringLiteral("，"));
    settle();
    EXPECT_EQ(model.composer().draft()->text, QStringLiteral("第一行，\n第二行"));
    EXPECT_EQ(editor->textCursor().position(), 4);
    grab(QStringLiteral("composer-new-filled"));

    QTest::mouseClick(overlay->actions()->dismissButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model.composer().draft());
    EXPECT_EQ(overlay->dialog(), nullptr);
}

// "提交" with a blank title shows the rule's verdict and stays enabled; the
// next keystroke removes it. While sending, "提交中…" is disabled and neither
// "取消" nor Escape closes the form; a failure keeps the texts with its
// message, and the next "提交" is sent with the same key and closes it.
TEST_F(TicketsPanelTest, ErrorLineAndSubmitting) {
    open();
    listTickets({ticketsPanelTestTicket("a")});
    click(child<QWidget>(QStringLiteral("ticketsNew")));
    QPlainTextEdit* editor = overlay->description()->editor();
    editor->setFocus();
    ticketsPanelTestType(editor, QStringLiteral("一直转圈"));
    click(overlay->actions()->confirmButton());
    ASSERT_TRUE(model.composer().draft());
    EXPECT_EQ(model.composer().draft()->error, QStringLiteral("请填写标题和内容"));
    EXPECT_FALSE(overlay->error()->isHidden());
    EXPECT_EQ(overlay->error()->text(), QStringLiteral("请填写标题和内容"));
    EXPECT_EQ(overlay->error()->palette().color(QPalette::WindowText), QivColors::Text::danger.color());
    EXPECT_TRUE(overlay->actions()->confirmButton()->isEnabled());
    EXPECT_TRUE(ops().writeCalls.empty());
    grab(QStringLiteral("composer-error"));

    QLineEdit* title = overlay->titleField()->input()->field();
    title->setFocus();
    ticketsPanelTestType(title, QStringLiteral("无"));
    settle();
    EXPECT_TRUE(overlay->error()->isHidden()) << "the next keystroke clears it";
    ticketsPanelTestType(title, QStringLiteral("法连接"));

    OneShot<int> gate;
    ops().writeSteps.push_back({.error = std::make_exception_ptr(DomainError::network()), .gate = gate});
    click(overlay->actions()->confirmButton());
    ASSERT_TRUE(model.composer().draft() && model.composer().draft()->submitting);
    grab(QStringLiteral("composer-submitting"));
    EXPECT_EQ(overlay->actions()->confirmButton()->text(), QStringLiteral("提交中…"));
    EXPECT_FALSE(overlay->actions()->confirmButton()->isEnabled());
    click(overlay->actions()->dismissButton());
    QTest::keyClick(title, Qt::Key_Escape);
    settle();
    EXPECT_NE(overlay->dialog(), nullptr) << "no cancel while sending";
    EXPECT_TRUE(model.composer().draft());
    QTest::keyClick(title, Qt::Key_Return);
    settle();
    EXPECT_EQ(ops().writeCalls.size(), 1u);

    gate.resolve(0);
    settle();
    ASSERT_TRUE(model.composer().draft());
    EXPECT_FALSE(model.composer().draft()->submitting);
    EXPECT_EQ(title->text(), QStringLiteral("无法连接"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("一直转圈"));
    EXPECT_FALSE(overlay->error()->isHidden());
    EXPECT_EQ(overlay->error()->text(), *model.composer().draft()->error);
    EXPECT_EQ(overlay->actions()->confirmButton()->text(), QStringLiteral("提交"));
    EXPECT_TRUE(overlay->actions()->confirmButton()->isEnabled());
    grab(QStringLiteral("composer-failed"));

    ops().writeSteps.push_back({.value = OperationsTicketWriteResult{"n1", "open"}});
    ops().ticketSteps.push_back(
        {.value = OperationsTicketPage{{ticketsPanelTestTicket("n1"), ticketsPanelTestTicket("a")}, ""}});
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);  // the title's Return does nothing
    settle();
    ASSERT_EQ(ops().writeCalls.size(), 1u);
    editor->setFocus();
    click(overlay->actions()->confirmButton());
    settle();
    ASSERT_EQ(ops().writeCalls.size(), 2u);
    EXPECT_EQ(ops().writeCalls[1].key, ops().writeCalls[0].key);
    EXPECT_EQ(ops().writeCalls[1].title, std::optional<std::string>("无法连接"));
    EXPECT_EQ(ops().writeCalls[1].text, "一直转圈");
    EXPECT_FALSE(model.composer().draft());
    EXPECT_EQ(overlay->dialog(), nullptr);
    EXPECT_EQ(rows().size(), 2u) << "the list reloaded";
}

}  // namespace
}  // namespace qiv
