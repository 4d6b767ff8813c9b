#include "DesignKit/Painting/QivShadowPainter.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Views/QivButton.h"
#include "DesignKit/Views/QivCardSurface.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace qiv {
namespace {

// The widget with its children drawn on white, at one device pixel per point.
QImage cardSurfaceRender(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Darker than the white page: some shadow fell there.
bool cardSurfaceShaded(const QImage& image, QPoint at) {
    return image.pixelColor(at).lightness() < 253;
}

TEST(QivCardSurfaceTest, PaintsShadowThenFill) {
    EXPECT_EQ(QivCardSurface::shadowMargins(), QivShadowPainter::margins(QivShadows::card()));
    EXPECT_FALSE(QivCardSurface::shadowMargins().isNull());
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const QRectF card(60, 40, 180, 100);
    {
        QPainter painter(&image);
        QivCardSurface{16, QivColors::Background::brandTint}.paint(painter, card);
    }
    EXPECT_EQ(image.pixelColor(150, 90).rgb(), QivColors::Background::brandTint.color().rgb());
    EXPECT_TRUE(cardSurfaceShaded(image, QPoint(150, 142))) << "the card shadow below the card";
    EXPECT_FALSE(cardSurfaceShaded(image, QPoint(5, 195))) << "nothing far from it";
    // The rounded corner stays unfilled.
    EXPECT_NE(image.pixelColor(61, 41).rgb(), QivColors::Background::brandTint.color().rgb());
    image.save(screenshotFolder() + QStringLiteral("/qiv-card-surface-painted.png"));
}

// An attached card is filled in the card colour and its shadow falls on its
// parent; inside a shadow host the host paints it under the widgets in
// between, and the parent does not paint it again.
TEST(QivCardSurfaceTest, AttachedCardsCastOnTheirHostElseTheirParent) {
    struct Row {
        const char* name;
        bool host;
    };
    for (const Row row : {Row{"parent", false}, Row{"host", true}}) {
        SCOPED_TRACE(row.name);
        QWidget page;
        page.resize(400, 300);
        auto* between = new QWidget(&page);
        between->setGeometry(40, 40, 320, 220);
        auto* card = new QWidget(between);
        card->setGeometry(40, 40, 240, 120);
        QivCardSurface::attach(*card, 20);
        if (row.host) QivCardSurface::hostShadows(page);
        int parentPaints = 0;
        struct Counter : QObject {
            int& count;
            explicit Counter(int& c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++count;
                return false;
            }
        } counter(parentPaints);
        between->installEventFilter(&counter);
        const QImage image = cardSurfaceRender(page);
        image.save(screenshotFolder() + QStringLiteral("/qiv-card-surface-%1.png").arg(QString::fromLatin1(row.name)));
        EXPECT_EQ(image.pixelColor(200, 140).rgb(), QivColors::Background::card.color().rgb());
        EXPECT_TRUE(cardSurfaceShaded(image, QPoint(200, 203))) << "below the card";
        EXPECT_FALSE(cardSurfaceShaded(image, QPoint(8, 292)));

        // Moved within its parent, the shadow follows.
        card->move(40, 10);
        const QImage moved = cardSurfaceRender(page);
        EXPECT_TRUE(cardSurfaceShaded(moved, QPoint(200, 173)));
        EXPECT_FALSE(cardSurfaceShaded(moved, QPoint(200, 215)));
        // Hidden, it casts nothing.
        card->hide();
        const QImage hidden = cardSurfaceRender(page);
        EXPECT_FALSE(cardSurfaceShaded(hidden, QPoint(200, 173)));
        EXPECT_GT(parentPaints, 0);
    }
}

// A shadow only: the view's own drawing is left alone, the shadow in the given style.
TEST(QivCardSurfaceTest, AShadowOnlyLeavesTheFillToTheView) {
    QWidget page;
    page.resize(300, 200);
    auto* card = new QWidget(&page);
    card->setGeometry(60, 40, 180, 100);
    QivCardSurface::attachShadow(*card, 16, QivShadows::blueSoft());
    const QImage image = cardSurfaceRender(page);
    EXPECT_TRUE(cardSurfaceShaded(image, QPoint(150, 143)));
    // Reparented, the new parent casts it.
    QWidget other;
    other.resize(300, 200);
    card->setParent(&other);
    card->show();
    EXPECT_FALSE(cardSurfaceShaded(cardSurfaceRender(page), QPoint(150, 143)));
    EXPECT_TRUE(cardSurfaceShaded(cardSurfaceRender(other), QPoint(150, 143)));
}

// A card inside a filled card: the outer card's fill first, then the inner
// card's shadow on it, then the outer card's own drawing.
TEST(QivCardSurfaceTest, AShadowFallsOnTheFillOfTheCardUnderIt) {
    QWidget page;
    page.resize(400, 300);
    auto* outer = new QWidget(&page);
    outer->setGeometry(20, 20, 360, 260);
    QivCardSurface::attach(*outer, 24);
    auto* pill = new QWidget(outer);
    pill->setGeometry(80, 80, 200, 46);
    QivCardSurface::attachShadow(*pill, 23, QivShadows::card());
    const QImage image = cardSurfaceRender(page);
    EXPECT_EQ(image.pixelColor(40, 40).rgb(), QivColors::Background::card.color().rgb()) << "the outer fill";
    const QColor underPill = image.pixelColor(20 + 180, 20 + 80 + 46 + 2);
    EXPECT_LT(underPill.lightness(), QivColors::Background::card.color().lightness()) << "shaded on the fill";
    // Empty, it casts nothing.
    pill->resize(200, 0);
    EXPECT_EQ(cardSurfaceRender(page).pixelColor(20 + 180, 20 + 80 + 2).rgb(),
              QivColors::Background::card.color().rgb());
}

// A button whose style carries a shadow casts it on its parent, fading with
// the button; a style without one takes it away.
TEST(QivCardSurfaceTest, AButtonCastsTheShadowOfItsStyle) {
    QWidget page;
    page.resize(300, 160);
    QivButtonStyle style = QivButtonStyle::primary(46);
    style.radius = 23;
    style.shadow = QivShadows::card();
    auto* button = new QivButton(QStringLiteral("开始"), style, &page);
    button->setGeometry(40, 40, 220, 46);
    const QPoint below(150, 40 + 46 + 3);
    const QColor shaded = cardSurfaceRender(page).pixelColor(below);
    EXPECT_LT(shaded.lightness(), 253);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(110, 23));
    const QColor pressed = cardSurfaceRender(page).pixelColor(below);
    EXPECT_GT(pressed.lightness(), shaded.lightness()) << "lighter at the pressed fade";
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(110, 23));
    EXPECT_EQ(cardSurfaceRender(page).pixelColor(below), shaded);
    button->setButtonStyle(QivButtonStyle::primary(46));
    EXPECT_FALSE(cardSurfaceShaded(cardSurfaceRender(page), below));
}

}  // namespace
}  // namespace qiv
