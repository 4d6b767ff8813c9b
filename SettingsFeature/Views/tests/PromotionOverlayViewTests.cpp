#include "SettingsFeature/Views/Promotions/PromotionOverlayView.h"

#include "TestSupport/FileOpenBait.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

QImage promotionOverlayTestPicture() {
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 320);
    gradient.setColorAt(0, QColor(0x7A, 0xDC, 0xFF));
    gradient.setColorAt(1, QColor(0x3E, 0x8F, 0xFF));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("邀请好友得会员"));
    return image;
}

// The overlay in a window of the given size, laid out as the shell's modal layer lays it out.
struct PromotionOverlayTestWindow {
    QWidget window;
    PromotionOverlayView* overlay = nullptr;
    int dismissed = 0;
    int opened = 0;

    PromotionOverlayTestWindow(QSize size, PromotionOverlayView::Content content, const ManualClock& clock,
                               ManualClock& sleeper) {
        window.resize(size);
        auto* layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        content.dismiss = [this] { ++dismissed; };
        content.open = [this] { ++opened; };
        overlay = new PromotionOverlayView(std::move(content), clock, sleeper);
        layout->addWidget(overlay, 0, 0, Qt::AlignCenter);
    }
};

PromotionOverlayView::Content promotionOverlayTestContent(bool splash, Date deadline) {
    return {.image = promotionOverlayTestPicture(),
            .title = QStringLiteral("邀请好友得会员"),
            .splash = splash,
            .deadline = deadline,
            .hasLink = true};
}

TEST(PromotionOverlayView, CardSizes) {
    const struct {
        QSize space;
        bool splash;
        QSize card;
    } cases[] = {
        {{1280, 800}, false, {480, 560}},
        {{500, 500}, false, {460, 460}},
        {{30, 700}, false, {0, 560}},
        {{1280, 800}, true, {1280, 800}},
    };
    for (const auto& c : cases) EXPECT_EQ(PromotionOverlayView::cardSize(c.space, c.splash), c.card);
}

TEST(PromotionOverlayView, SplashCountdownRoundsUpAndStopsAtZero) {
    const Date deadline = dateFromUnixMilliseconds(1'704'067'210'000);
    const struct {
        std::chrono::milliseconds before;
        const char* text;
    } cases[] = {{4200ms, "跳过 5s"}, {5000ms, "跳过 5s"}, {800ms, "跳过 1s"}, {0ms, "跳过 0s"}, {-500ms, "跳过 0s"}};
    for (const auto& c : cases) {
        const auto left = PromotionOverlayView::secondsLeft(deadline - c.before, deadline);
        EXPECT_EQ(PromotionOverlayView::closeText(true, left), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(PromotionOverlayView::closeText(false, 4), QStringLiteral("关闭"));
}

TEST(PromotionOverlayView, PopUpCardInTwoWindowSizes) {
    ManualClock clock;
    const struct {
        QSize window;
        QSize card;
        const char* screenshot;
    } cases[] = {
        {{1280, 800}, {480, 560}, "promotion-popup-1280x800"},
        {{500, 500}, {460, 460}, "promotion-popup-500x500"},
    };
    for (const auto& c : cases) {
        PromotionOverlayTestWindow test(c.window, promotionOverlayTestContent(false, clock.now() + 10s), clock, clock);
        ASSERT_FALSE(showAndGrab(test.window, QString::fromLatin1(c.screenshot)).isNull());
        test.window.activateWindow();
        (void)QTest::qWaitForWindowActive(&test.window, qiv::test::patienceMs);
        PromotionOverlayView& overlay = *test.overlay;
        EXPECT_EQ(overlay.size(), c.window);
        EXPECT_EQ(
            overlay.card()->geometry(),
            QRect(QPoint((c.window.width() - c.card.width()) / 2, (c.window.height() - c.card.height()) / 2), c.card));
        EXPECT_EQ(overlay.closeButton()->text(), QStringLiteral("关闭"));
        EXPECT_EQ(overlay.closeButton()->accessibleName(), QStringLiteral("关闭广告"));
        ASSERT_NE(overlay.linkButton(), nullptr);
        EXPECT_EQ(overlay.linkButton()->text(), QStringLiteral("查看详情"));
        ASSERT_NE(overlay.titleLabel(), nullptr);
        EXPECT_EQ(overlay.titleLabel()->text(), QStringLiteral("邀请好友得会员"));
        // Header, title, picture and link in a column inside the padding.
        const QRect close = overlay.closeButton()->geometry();
        EXPECT_EQ(close.right(), c.card.width() - PromotionOverlayView::cardPadding - 1);
        EXPECT_LT(overlay.titleLabel()->geometry().bottom(), overlay.picture()->geometry().top());
        EXPECT_LT(overlay.picture()->geometry().bottom(), overlay.linkButton()->geometry().top());
        EXPECT_EQ(overlay.linkButton()->geometry().bottom(), c.card.height() - PromotionOverlayView::cardPadding - 1);

        // A click on the card does nothing; one on the dimmed backdrop dismisses; the link opens.
        QTest::mouseClick(overlay.card(), Qt::LeftButton, {}, QPoint(c.card.width() / 2, 40));
        EXPECT_EQ(test.dismissed, 0);
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(test.dismissed, 1);
        QTest::mouseClick(overlay.linkButton(), Qt::LeftButton);
        EXPECT_EQ(test.opened, 1);
        QTest::keyClick(&test.window, Qt::Key_Escape);
        EXPECT_EQ(test.dismissed, 2);
    }
}

TEST(PromotionOverlayView, SplashFillsTheWindowAndCountsDown) {
    ManualClock clock;
    auto content = promotionOverlayTestContent(true, clock.now() + 4200ms);
    content.hasLink = false;
    content.title = std::nullopt;
    PromotionOverlayTestWindow test({1280, 800}, std::move(content), clock, clock);
    ASSERT_FALSE(showAndGrab(test.window, QStringLiteral("promotion-splash-5s")).isNull());
    test.window.activateWindow();
    (void)QTest::qWaitForWindowActive(&test.window, qiv::test::patienceMs);
    PromotionOverlayView& overlay = *test.overlay;
    EXPECT_EQ(overlay.card()->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_EQ(overlay.closeButton()->text(), QStringLiteral("跳过 5s"));
    EXPECT_EQ(overlay.closeButton()->accessibleName(), QStringLiteral("跳过广告"));
    // No link, no title: the picture takes the room and is named for itself.
    EXPECT_EQ(overlay.linkButton(), nullptr);
    EXPECT_EQ(overlay.titleLabel(), nullptr);
    EXPECT_EQ(overlay.picture()->accessibleName(), QStringLiteral("广告素材"));
    EXPECT_EQ(overlay.picture()->geometry().bottom(), 800 - PromotionOverlayView::cardPadding - 1);

    // Once a second on the clock; it stays at 0 and never dismisses by itself.
    const auto pass = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1s);
            QCoreApplication::processEvents();
        }
    };
    pass(1);
    EXPECT_EQ(overlay.closeButton()->text(), QStringLiteral("跳过 4s"));
    pass(10);
    EXPECT_EQ(overlay.closeButton()->text(), QStringLiteral("跳过 0s"));
    EXPECT_EQ(test.dismissed, 0);
    // The backdrop of a splash takes no click; Escape dismisses.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(test.dismissed, 0);
    QTest::keyClick(&test.window, Qt::Key_Escape);
    EXPECT_EQ(test.dismissed, 1);
}

TEST(PromotionOverlayView, ALongTitleTakesTwoLinesAndAnEmptyOneNone) {
    ManualClock clock;
    auto content = promotionOverlayTestContent(false, clock.now() + 10s);
    content.title = QString(100, QChar(0x4F1A));
    PromotionOverlayTestWindow test({1280, 800}, std::move(content), clock, clock);
    ASSERT_FALSE(showAndGrab(test.window, QStringLiteral("promotion-popup-long-title")).isNull());
    const QLabel* title = test.overlay->titleLabel();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text().count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    // Nothing of the second line is cut off.
    const QRect drawn = QFontMetrics(title->font())
                            .boundingRect(QRect(0, 0, title->width(), 10'000), int(title->alignment()), title->text());
    EXPECT_GE(title->height(), drawn.height());
    EXPECT_GT(title->height(), QFontMetrics(title->font()).height() + 1);

    auto empty = promotionOverlayTestContent(false, clock.now() + 10s);
    empty.title = QString();
    PromotionOverlayView bare(std::move(empty), clock, clock);
    EXPECT_EQ(bare.titleLabel(), nullptr);
    EXPECT_EQ(bare.picture()->accessibleName(), QString());
}

// The title comes from the backend (and stays in the splash cache): markup in
// it is shown as written, and a picture it names is never opened.
TEST(PromotionOverlayView, TheTitleIsPlainText) {
    FileOpenBait bait;
    ASSERT_TRUE(bait.valid());
    ManualClock clock;
    for (const bool splash : {false, true}) {
        SCOPED_TRACE(splash ? "splash" : "pop-up");
        auto content = promotionOverlayTestContent(splash, clock.now() + 10s);
        content.title = bait.markup();
        PromotionOverlayTestWindow test({1280, 800}, std::move(content), clock, clock);
        ASSERT_FALSE(showAndGrab(test.window, QStringLiteral("promotion-markup-title")).isNull());
        const QLabel* title = test.overlay->titleLabel();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        // The markup as written, on up to two lines and cut at the end when
        // the temporary folder's path makes it long.
        const auto letters = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            if (text.endsWith(QStringLiteral("…"))) text.chop(1);
            return text;
        };
        const QString shown = letters(title->text());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("<imgsrc=\"/"))) << title->text().toStdString();
        EXPECT_TRUE(letters(bait.markup()).startsWith(shown)) << title->text().toStdString();
        EXPECT_FALSE(bait.opened());
    }
}

}  // namespace
}  // namespace qiv::test
