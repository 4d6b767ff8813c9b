#include "DesignKit/Painting/QivPathCommandShape.h"
#include "DesignKit/Painting/QivUnevenRoundedRectangle.h"
#include "DesignKit/Tokens/QivRadius.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

std::vector<QPointF> pointsOf(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) points.emplace_back(path.elementAt(i));
    return points;
}

struct InsideCase {
    QPointF point;
    bool inside;
};

struct RoundedCase {
    const char* what;
    QivCornerRadii radii;
    QRectF rect;
    std::vector<InsideCase> points;
};

TEST(QivUnevenRoundedRectangleTest, EachCornerHasItsRadiusAtMostHalfTheShorterSide) {
    const RoundedCase cases[] = {
        // Top radii 28 clamp to 20 in a 40-high rectangle; (2, 14) lies inside
        // a corner of 20 and outside one of 28.
        {"top only, clamped", QivRadius::Semantic::bottomSheetTop, {0, 0, 100, 40},
         {{{2, 14}, true}, {{3, 3}, false}, {{97, 3}, false}, {{0.5, 39.5}, true}, {{99.5, 39.5}, true}}},
        {"every corner but bottom-leading", QivRadius::r5Corner, {10, 10, 50, 50},
         {{{10.5, 10.5}, false}, {{59.5, 59.5}, false}, {{10.5, 59.5}, true}, {{12, 12}, true}}},
        {"bubble: small top-leading", QivRadius::bubbleBot, {0, 0, 64, 64},
         {{{1.5, 1.5}, true}, {{62.5, 1.5}, false}, {{2, 62}, false}}},
        {"bubble: small top-trailing", QivRadius::bubbleUser, {0, 0, 64, 64},
         {{{1.5, 1.5}, false}, {{62.5, 1.5}, true}}},
        {"square", {0, 0, 0, 0}, {0, 0, 30, 20}, {{{0.2, 0.2}, true}, {{29.8, 19.8}, true}}},
        {"oversized radii make a capsule", {100, 100, 100, 100}, {0, 0, 60, 20},
         {{{10, 1}, true}, {{2, 2}, false}, {{50, 19}, true}, {{59, 18}, false}}},
    };
    for (const RoundedCase& c : cases) {
        const QPainterPath path = QivUnevenRoundedRectangle{c.radii}.path(c.rect);
        EXPECT_EQ(path.boundingRect(), c.rect) << c.what;
        for (const InsideCase& p : c.points) {
            EXPECT_EQ(path.contains(p.point), p.inside) << c.what << " at " << p.point.x() << "," << p.point.y();
        }
    }
}

TEST(QivUnevenRoundedRectangleTest, StartsAfterTheTopLeadingCorner) {
    const QPainterPath path = QivUnevenRoundedRectangle{{28, 28, 0, 0}}.path({0, 0, 100, 40});
    EXPECT_EQ(pointsOf(path).front(), QPointF(20, 0));
}

struct CommandCase {
    const char* what;
    std::vector<QivPathCommand> commands;
    QRectF rect;
    std::vector<QPointF> points;
};

TEST(QivPathCommandShapeTest, MapsCanvasUnitsIntoTheLeadingSquare) {
    using namespace QivPath;
    const double s = 100.0 / 512;
    const CommandCase cases[] = {
        {"horizontal after a move keeps y", {Move{10, 20}, Horizontal{500}}, {0, 0, 256, 100},
         {{10 * s, 20 * s}, {500 * s, 20 * s}}},
        {"vertical after a move keeps x", {Move{10, 20}, Vertical{400}}, {0, 0, 100, 256},
         {{10 * s, 20 * s}, {10 * s, 400 * s}}},
        {"horizontal first starts at the corner", {Horizontal{512}}, {5, 7, 100, 100}, {{5, 7}, {105, 7}}},
        {"vertical first starts at the corner", {Vertical{256}}, {5, 7, 100, 100}, {{5, 7}, {5, 57}}},
        {"curve maps its control points", {Move{0, 0}, Curve{512, 0, 512, 512, 0, 512}}, {0, 0, 512, 512},
         {{0, 0}, {512, 0}, {512, 512}, {0, 512}}},
        {"line and close", {Move{0, 0}, Line{256, 512}, Close{}}, {0, 0, 1024, 512},
         {{0, 0}, {256, 512}, {0, 0}}},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(pointsOf(QivPathCommandShape{c.commands}.path(c.rect)), c.points) << c.what;
    }
    EXPECT_TRUE(QivPathCommandShape{}.path({0, 0, 100, 100}).isEmpty());
}

}  // namespace
}  // namespace qiv
