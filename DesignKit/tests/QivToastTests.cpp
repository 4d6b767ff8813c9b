#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivTypography.h"
#include "DesignKit/Views/QivToast.h"
#include "TestSupport/Gui/ControlCoverage.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using Ending = QivToastOverlay::Ending;

void toastTestSettle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// What an owner heard: the text and how it ended.
struct ToastEnding {
    QString text;
    Ending ending;
    bool operator==(const ToastEnding&) const = default;
};

// An owner of one overlay: keeps the text and clears it when told the time is over.
struct ToastOwner {
    QPointer<QivToastOverlay> overlay;
    std::vector<ToastEnding> endings;

    ToastOwner(QWidget& host, Sleeper& sleeper, QivToastOverlay::Options options = {}) {
        overlay = new QivToastOverlay(host, sleeper, QivToastStyle::notice(), options,
                                      [this](const QString& text, Ending ending) {
                                          endings.push_back({text, ending});
                                          if (ending == Ending::Elapsed) overlay->setText(std::nullopt);
                                      });
    }
    ~ToastOwner() {
        if (overlay) overlay->setEnded({});
    }
    void set(std::optional<QString> text) {
        overlay->setText(text);
        toastTestSettle();
    }
};

// Both looks: padding, text style, one line or wrapping, and the fill's opacity
// (the pixel at the capsule's left middle, just inside, on white).
TEST(QivToastTest, TheTwoLooks) {
    struct Row {
        const char* name;
        QivToastStyle style;
        QivTextStyle text;
        double opacity;
        bool wraps;
    };
    const Row rows[] = {
        {"notice", QivToastStyle::notice(), QivTypography::body, 0.92, false},
        {"settings", QivToastStyle::settings(), QivTypography::labelMedium, 0.88, true},
    };
    const QString message = QStringLiteral("链接已复制，快去分享给好友吧");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QivToast toast(message, row.style);
        EXPECT_EQ(toast.text(), message);
        EXPECT_EQ(toast.accessibleName(), message);
        EXPECT_TRUE(toast.testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(toast.toastStyle().fillOpacity, row.opacity);
        const QFontMetricsF metrics(row.text.font());
        const QSize oneLine = toast.sizeHint();
        EXPECT_NEAR(oneLine.width(), metrics.horizontalAdvance(message) + 36, 1.5);
        EXPECT_NEAR(oneLine.height(), row.text.lineHeight + 20, 1.5);

        // Narrower than the line: a wrapping look breaks it and grows taller.
        const QSize narrow = toast.sizeFor(160);
        if (row.wraps) {
            EXPECT_LE(narrow.width(), 160);
            EXPECT_GT(narrow.height(), oneLine.height());
        } else {
            EXPECT_EQ(narrow, oneLine);
        }

        QWidget sheet;
        sheet.setStyleSheet(QStringLiteral("background: white"));
        sheet.setAutoFillBackground(true);
        sheet.resize(420, 120);
        auto* shown = new QivToast(message, row.style, &sheet);
        shown->setGeometry(QRect(QPoint(10, 10), shown->sizeFor(400)));
        auto* wrapped = new QivToast(message, row.style, &sheet);
        wrapped->setGeometry(QRect(QPoint(10, 60), wrapped->sizeFor(160)));
        const QImage grab = showAndGrab(sheet, QStringLiteral("qiv-toast-%1").arg(QString::fromLatin1(row.name)));
        ASSERT_FALSE(grab.isNull());
        const qreal ratio = grab.devicePixelRatio();
        // Left of the text, inside the capsule's rounded end.
        const QPoint inside(int((shown->x() + 6) * ratio), int((shown->y() + shown->height() / 2.0) * ratio));
        const QColor pixel = grab.pixelColor(inside);
        const QColor ink = QivColors::Text::primary.color();
        const double alpha = ink.alphaF() * row.opacity;
        EXPECT_NEAR(pixel.red(), ink.red() * alpha + 255 * (1 - alpha), 3);
        EXPECT_NEAR(pixel.blue(), ink.blue() * alpha + 255 * (1 - alpha), 3);
    }
}

// 3 seconds on the manual clock; a new text its own 3; the same text no
// restart; a removed text consumes at once.
TEST(QivToastOverlayTest, TimingOnTheManualClock) {
    test::ManualClock clock;
    QWidget host;
    host.resize(600, 400);
    std::optional<QString> text;
    int consumed = 0;
    auto* overlay = QivToastOverlay::consuming(host, clock, QivToastStyle::settings(), [&] {
        ++consumed;
        text.reset();
    });
    const auto set = [&](std::optional<QString> value) {
        text = std::move(value);
        overlay->setText(text);
        toastTestSettle();
    };
    set(QStringLiteral("链接已复制，快去分享给好友吧"));
    showAndGrab(host, QStringLiteral("settings-kit-toast"));
    ASSERT_NE(overlay->view(), nullptr);
    EXPECT_EQ(overlay->view()->geometry().bottom() + 1, 400 - 44);
    EXPECT_NEAR(overlay->view()->geometry().center().x(), 300, 1);

    clock.advance(std::chrono::milliseconds(2000));
    toastTestSettle();
    set(QStringLiteral("链接已复制，快去分享给好友吧"));  // the same: no restart
    clock.advance(std::chrono::milliseconds(999));
    toastTestSettle();
    EXPECT_EQ(consumed, 0);
    clock.advance(std::chrono::milliseconds(1));
    toastTestSettle();
    EXPECT_EQ(consumed, 1);
    overlay->setText(text);
    EXPECT_EQ(overlay->view(), nullptr);

    set(QStringLiteral("第一条"));
    clock.advance(std::chrono::milliseconds(2500));
    toastTestSettle();
    set(QStringLiteral("第二条"));
    clock.advance(std::chrono::milliseconds(2500));
    toastTestSettle();
    EXPECT_EQ(consumed, 1) << "the first wait ended without consuming";
    clock.advance(std::chrono::milliseconds(500));
    toastTestSettle();
    EXPECT_EQ(consumed, 2);

    overlay->setText(text);
    set(QStringLiteral("第三条"));
    set(std::nullopt);
    EXPECT_EQ(consumed, 3) << "removal consumes at once";
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

// The owner hears each ending once, with the text it was for; an overlay
// going with its toast still due reports it removed.
TEST(QivToastOverlayTest, EachEndingIsReportedWithItsText) {
    test::ManualClock clock;
    QWidget host;
    host.resize(500, 300);
    host.show();
    ToastOwner owner(host, clock);
    owner.set(QStringLiteral("甲"));
    clock.advance(1s);
    owner.set(QStringLiteral("乙"));
    owner.set(std::nullopt);
    owner.set(QStringLiteral("丙"));
    clock.advance(3s);
    toastTestSettle();
    EXPECT_EQ(owner.overlay->view(), nullptr) << "the owner cleared it";
    owner.set(QStringLiteral("丁"));
    delete owner.overlay;
    const std::vector<ToastEnding> expected{{QStringLiteral("甲"), Ending::Replaced},
                                            {QStringLiteral("乙"), Ending::Removed},
                                            {QStringLiteral("丙"), Ending::Elapsed},
                                            {QStringLiteral("丁"), Ending::Removed}};
    EXPECT_EQ(owner.endings, expected);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

// One toast at a time per window: a second host's toast waits for the first
// to end and then has its full 3 seconds; another window shows its own at once.
TEST(QivToastQueueTest, OneToastAtATimePerWindow) {
    test::ManualClock clock;
    QWidget window;
    window.resize(800, 400);
    auto* left = new QWidget(&window);
    left->setGeometry(0, 0, 400, 400);
    auto* right = new QWidget(&window);
    right->setGeometry(400, 0, 400, 400);
    QWidget otherWindow;
    otherWindow.resize(400, 300);
    window.show();
    otherWindow.show();
    ToastOwner first(*left, clock);
    ToastOwner second(*right, clock, {QMargins(0, 0, 0, 12), 44, QivToastOverlay::WhileHidden::Runs});
    ToastOwner elsewhere(otherWindow, clock);

    first.set(QStringLiteral("已复制"));
    clock.advance(1s);
    toastTestSettle();
    second.set(QStringLiteral("已关闭"));
    elsewhere.set(QStringLiteral("另一个窗口"));
    showAndGrab(window, QStringLiteral("qiv-toast-queue-first"));
    ASSERT_NE(first.overlay->view(), nullptr);
    EXPECT_EQ(first.overlay->view()->geometry().bottom() + 1, 400 - 44);
    EXPECT_NEAR(first.overlay->view()->geometry().center().x(), 200, 1);
    EXPECT_EQ(second.overlay->view(), nullptr) << "waits for the shown toast";
    EXPECT_EQ(QivToastQueue::of(*right).current(), first.overlay);
    ASSERT_NE(elsewhere.overlay->view(), nullptr) << "another window has its own queue";

    clock.advance(2s);
    toastTestSettle();
    ASSERT_NE(second.overlay->view(), nullptr) << "its turn came when the first ended";
    EXPECT_EQ(second.overlay->view()->text(), QStringLiteral("已关闭"));
    EXPECT_EQ(second.overlay->view()->geometry().bottom() + 1, 400 - 12 - 44);
    EXPECT_EQ(first.overlay->view(), nullptr);
    showAndGrab(window, QStringLiteral("qiv-toast-queue-second"));

    clock.advance(2999ms);
    toastTestSettle();
    EXPECT_TRUE(second.endings.empty()) << "its own 3 seconds from its turn";
    clock.advance(1ms);
    toastTestSettle();
    EXPECT_EQ(second.endings, (std::vector<ToastEnding>{{QStringLiteral("已关闭"), Ending::Elapsed}}));
    EXPECT_EQ(QivToastQueue::of(*left).current(), nullptr);

    // A waiting toast taken back leaves the queue; the next one moves up.
    first.set(QStringLiteral("一"));
    second.set(QStringLiteral("二"));
    auto* third = new QWidget(&window);
    ToastOwner last(*third, clock);
    last.set(QStringLiteral("三"));
    second.set(std::nullopt);
    EXPECT_EQ(second.endings.back(), (ToastEnding{QStringLiteral("二"), Ending::Removed}));
    first.set(std::nullopt);
    ASSERT_NE(last.overlay->view(), nullptr);
    EXPECT_EQ(QivToastQueue::of(window).current(), last.overlay);
    delete last.overlay;
    EXPECT_EQ(QivToastQueue::of(window).current(), nullptr);
}

// What hiding the host does: the time stops and starts afresh once shown
// again (Waits), or the toast ends as removed and is forgotten (Ends).
TEST(QivToastOverlayTest, WhatHidingTheHostDoes) {
    test::ManualClock clock;
    QWidget window;
    window.resize(500, 300);
    auto* waits = new QWidget(&window);
    waits->resize(500, 300);
    ToastOwner waiting(*waits, clock, {{}, 44, QivToastOverlay::WhileHidden::Waits});
    waiting.set(QStringLiteral("服务繁忙"));
    EXPECT_EQ(waiting.overlay->view(), nullptr) << "not on screen yet";
    clock.advance(10s);
    toastTestSettle();
    EXPECT_TRUE(waiting.endings.empty());
    window.show();
    toastTestSettle();
    ASSERT_NE(waiting.overlay->view(), nullptr);
    clock.advance(2500ms);
    waits->hide();
    toastTestSettle();
    EXPECT_EQ(waiting.overlay->view(), nullptr);
    clock.advance(5s);
    toastTestSettle();
    EXPECT_TRUE(waiting.endings.empty());
    waits->show();
    toastTestSettle();
    clock.advance(2900ms);
    toastTestSettle();
    EXPECT_TRUE(waiting.endings.empty()) << "a full 3 seconds again";
    clock.advance(100ms);
    toastTestSettle();
    EXPECT_EQ(waiting.endings, (std::vector<ToastEnding>{{QStringLiteral("服务繁忙"), Ending::Elapsed}}));

    auto* ends = new QWidget(&window);
    ends->resize(500, 300);
    ends->show();
    ToastOwner ending(*ends, clock, {{}, 44, QivToastOverlay::WhileHidden::Ends});
    ending.set(QStringLiteral("Qiv ID 已复制"));
    ASSERT_NE(ending.overlay->view(), nullptr);
    ends->hide();
    EXPECT_EQ(ending.endings, (std::vector<ToastEnding>{{QStringLiteral("Qiv ID 已复制"), Ending::Removed}}));
    EXPECT_EQ(ending.overlay->text(), std::nullopt);
    ends->show();
    toastTestSettle();
    EXPECT_EQ(ending.overlay->view(), nullptr);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
}

}  // namespace
}  // namespace qiv

namespace qiv {
namespace {

// Where a toast goes among a page's content (controls, text, rows): its
// first place when clear, else the gap below it, else just above the highest
// thing it would cover, else aside where there is room, else over the area's
// bottom edge.
TEST(QivToastOverlayPlacementTest, FindsAPlaceClearOfTheContentOrSitsOverTheBottomEdge) {
    const QRect area(0, 0, 600, 400);
    const QSize size(200, 40);
    // First place: x 200..399, y 316..355 (44 above the bottom); the bottom edge's: y 352..391.
    const QRect first(200, 316, 200, 40);
    const QRect edge(200, 352, 200, 40);
    const struct {
        const char* name;
        std::vector<QRect> content;
        QRect expected;
        bool clear;
    } rows[] = {
        {"nothing beneath", {}, first, true},
        {"content beside it", {QRect(0, 316, 190, 40), QRect(410, 300, 100, 80)}, first, true},
        {"a line of text just above it", {QRect(0, 300, 600, 7)}, first, true},
        {"a heading under it, nothing below", {QRect(150, 300, 300, 24)}, edge, true},
        {"a button under its right end and the gap below", {QRect(380, 330, 120, 34)}, QRect(200, 282, 200, 40), true},
        {"a row of two stacked buttons",
         {QRect(250, 330, 100, 30), QRect(250, 280, 100, 30)},
         QRect(200, 280 - 8 - 40, 200, 40),
         true},
        {"text down to the bottom, a free band higher up",
         {QRect(0, 250, 600, 150), QRect(0, 0, 600, 150)},
         QRect(200, 250 - 8 - 40, 200, 40),
         true},
        // Aside: nothing clear on the centre line, the lowest band with room, nearest the centre line.
        {"a full list on the left, an empty column on the right below its card",
         {QRect(0, 0, 380, 400), QRect(400, 0, 200, 150)},
         QRect(388 + (212 - 200) / 2, 316, 200, 40),
         true},
        {"a full list on the right, room on the left only high up",
         {QRect(220, 0, 380, 400), QRect(0, 100, 200, 300)},
         QRect((212 - 200) / 2, 100 - 8 - 40, 200, 40),
         true},
        {"a gap beside the centre line too narrow", {QRect(0, 0, 380, 400), QRect(570, 0, 30, 400)}, edge, false},
        {"a list filling the area", {QRect(0, 0, 600, 400)}, edge, false},
        {"lines of text all the way", {QRect(0, 0, 600, 190), QRect(0, 200, 600, 200)}, edge, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect at = QivToastOverlay::placement(area, size, 44, row.content);
        EXPECT_EQ(at, row.expected);
        EXPECT_TRUE(area.contains(at));
        for (const QRect& shown : row.content) EXPECT_EQ(shown.intersects(at), !row.clear && shown.intersects(edge));
    }
}

// In a real window: a button under the toast's first place lifts it, a
// disabled one too (its text is still read); a hidden one and one scrolled
// out of its view do not.
TEST(QivToastOverlayPlacementTest, AnEnabledVisibleButtonBeneathLiftsTheToast) {
    const struct {
        const char* name;
        bool enabled;
        bool visible;
        bool clipped;
        bool lifts;
    } rows[] = {
        {"enabled", true, true, false, true},
        {"disabled", false, true, false, true},
        {"hidden", true, false, false, false},
        {"clipped by its view", true, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ManualClock clock;
        QWidget host;
        host.resize(600, 400);
        // A view 300 high: a button at 320 inside it is out of sight.
        auto* view = new QWidget(&host);
        view->setGeometry(0, 0, 600, row.clipped ? 300 : 400);
        auto* button = new QPushButton(QStringLiteral("保存二维码图片"), view);
        button->setGeometry(330, 320, 160, 36);
        button->setEnabled(row.enabled);
        button->setVisible(row.visible);
        ToastOwner owner(host, clock);
        owner.set(QStringLiteral("未设置邮件程序，可复制分享文字后发送"));
        showAndGrab(host, QStringLiteral("toast-over-button-") + QString::fromLatin1(row.name).replace(' ', '-'));
        QivToast* toast = owner.overlay->view();
        ASSERT_NE(toast, nullptr);
        EXPECT_NEAR(toast->geometry().center().x(), 300, 1) << "still centred";
        if (row.lifts) {
            EXPECT_EQ(toast->geometry().bottom(), 320 - 1 - QivToastOverlay::controlClearance);
            EXPECT_FALSE(toast->geometry().intersects(button->geometry()));
        } else {
            EXPECT_EQ(toast->geometry().bottom() + 1, 400 - 44);
        }
        EXPECT_TRUE(test::controlsCoveredBy(*toast).isEmpty())
            << test::controlsCoveredBy(*toast).join(", ").toStdString();
    }
}

// A list of rows that are buttons holding their texts as labels, marked as
// frames: the toast goes beside the list where the page has a column to
// spare, else between a row's texts, and covers no text either way.
TEST(QivToastOverlayPlacementTest, RowsMarkedAsFramesLeaveTheirEmptyFaceToTheToast) {
    const struct {
        const char* name;
        int listWidth;
        bool besideTheList;
    } rows[] = {
        {"an empty column beside the list", 380, true},
        {"the list across the page", 600, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ManualClock clock;
        QWidget host;
        host.resize(600, 400);
        std::vector<QWidget*> listRows;
        for (int top = 0; top < 400; top += 50) {
            auto* button = new QPushButton(&host);
            button->setGeometry(0, top, row.listWidth, 50);
            QivToastOverlay::markAsFrame(*button);
            auto* name = new QLabel(QStringLiteral("国家 %1").arg(top / 50), button);
            name->setGeometry(12, 15, 80, 20);
            auto* latency = new QLabel(QStringLiteral("42ms"), button);
            latency->setGeometry(row.listWidth - 60, 15, 48, 20);
            listRows.push_back(button);
        }
        ToastOwner owner(host, clock);
        owner.set(QStringLiteral("已固定 东京 01"));
        showAndGrab(host, QStringLiteral("toast-over-frames-") + QString::fromLatin1(row.name).replace(' ', '-'));
        QivToast* toast = owner.overlay->view();
        ASSERT_NE(toast, nullptr);
        EXPECT_EQ(test::contentCoveredBy(*toast), QStringList()) << test::contentCoveredBy(*toast).join(", ").toStdString();
        const bool overARow = std::any_of(listRows.begin(), listRows.end(),
                                          [&](QWidget* r) { return r->geometry().intersects(toast->geometry()); });
        EXPECT_EQ(overARow, !row.besideTheList);
        EXPECT_TRUE(host.rect().contains(toast->geometry()));
    }
}

// A host that lays its controls out anew under a shown toast (a page rebuilt
// after the toast came up) gets the toast placed again.
TEST(QivToastOverlayPlacementTest, ControlsLaidOutAfterTheToastCameUpLiftItToo) {
    test::ManualClock clock;
    QWidget host;
    host.resize(600, 400);
    auto* column = new QVBoxLayout(&host);
    column->addStretch(1);
    ToastOwner owner(host, clock);
    host.show();
    owner.set(QStringLiteral("暂无可领取奖励，请确认好友已验证邮箱并使用网络"));
    ASSERT_NE(owner.overlay->view(), nullptr);
    EXPECT_EQ(owner.overlay->view()->geometry().bottom() + 1, 400 - 44);
    auto* button = new QPushButton(QStringLiteral("领取奖励"));
    button->setFixedSize(300, 60);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    toastTestSettle();
    showAndGrab(host, QStringLiteral("toast-over-rebuilt-page"));
    EXPECT_TRUE(test::controlsCoveredBy(*owner.overlay->view()).isEmpty());
    EXPECT_EQ(owner.overlay->view()->geometry().bottom(),
              button->geometry().top() - 1 - QivToastOverlay::controlClearance);
}

}  // namespace
}  // namespace qiv
