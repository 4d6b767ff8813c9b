#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"

#include "BrowserAddressFixture.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace qiv {
namespace {

using Line = SuggestionPanelLayout::Line;
using SuggestionPanelKind = BrowserSuggestionKind;
using test::settle;

BrowserSuggestion row(SuggestionPanelKind kind, std::string text) {
    BrowserSuggestion s;
    s.kind = kind;
    s.text = std::move(text);
    return s;
}

std::vector<Line> lines(const SuggestionPanelLayout& layout) {
    std::vector<Line> out;
    for (const auto& item : layout.items) out.push_back(item.line);
    return out;
}

TEST(SuggestionPanelLayoutTest, HeadersStandOnceWhereTheyBelong) {
    const auto S = SuggestionPanelKind::Search, R = SuggestionPanelKind::RecentSearch, H = SuggestionPanelKind::History,
               B = SuggestionPanelKind::Bookmark, A = SuggestionPanelKind::Address;
    const struct {
        const char* name;
        std::vector<SuggestionPanelKind> kinds;
        bool recent;
        std::vector<Line> expected;
    } rows[] = {
        {"searches, two pages, a bookmark",
         {S, S, H, H, B},
         false,
         {Line::Row, Line::Row, Line::VisitedHeader, Line::Row, Line::Row, Line::Row, Line::Footer}},
        {"a bookmark first", {B, S}, false, {Line::VisitedHeader, Line::Row, Line::Row, Line::Footer}},
        {"recent searches never get the visited header",
         {R, R},
         true,
         {Line::RecentHeader, Line::Row, Line::Row, Line::Footer}},
        {"no rows", {}, false, {Line::Footer}},
        {"address then history", {A, H}, false, {Line::Row, Line::VisitedHeader, Line::Row, Line::Footer}},
    };
    for (const auto& c : rows) {
        std::vector<BrowserSuggestion> suggestions;
        for (SuggestionPanelKind kind : c.kinds) suggestions.push_back(row(kind, "x"));
        EXPECT_EQ(lines(SuggestionPanelLayout::make(suggestions, c.recent, 500)), c.expected) << c.name;
    }
}

TEST(SuggestionPanelLayoutTest, HeightsInsetsAndTheFooter) {
    const std::vector<BrowserSuggestion> suggestions{row(SuggestionPanelKind::Address, "a"),
                                                     row(SuggestionPanelKind::Search, "b"),
                                                     row(SuggestionPanelKind::History, "c")};
    const auto layout = SuggestionPanelLayout::make(suggestions, false, 500);
    ASSERT_EQ(layout.items.size(), 5u);
    EXPECT_EQ(layout.items[0].frame, QRectF(9, 9, 482, 44));
    EXPECT_EQ(layout.items[1].frame, QRectF(9, 55, 482, 40));
    EXPECT_EQ(layout.items[2].frame, QRectF(9, 97, 482, 14));
    EXPECT_EQ(layout.items[3].frame, QRectF(9, 113, 482, 40));
    // Two of stack spacing and two of its own above the footer; nothing below it.
    EXPECT_EQ(layout.items[4].frame, QRectF(9, 157, 482, 34));
    EXPECT_EQ(layout.height, 191);
    EXPECT_EQ(layout.rowAt(QPointF(100, 120)), std::optional<std::size_t>(2));
    EXPECT_EQ(layout.rowAt(QPointF(100, 100)), std::nullopt);
    EXPECT_TRUE(SuggestionPanelLayout::isFirstVisited(suggestions, 0));
    EXPECT_TRUE(SuggestionPanelLayout::isFirstVisited(suggestions, 2));
    EXPECT_FALSE(SuggestionPanelLayout::isFirstVisited(suggestions, 3));
}

class SuggestionPanelTest : public ::testing::Test, protected test::BrowserAddressFixture {
protected:
    void typeRust(AddressBarModel& model) {
        model.beginEditing("");
        model.textDidChange("rust");
        advance(AddressBarModel::windowDebounce);
    }
    std::unique_ptr<SuggestionPanel> makePanel(AddressBarModel& model, const BrowserPalette& palette) {
        auto panel = std::make_unique<SuggestionPanel>(model, palette, clock);
        panel->setTimeZone(QTimeZone::utc());
        panel->setEngineName(QStringLiteral("必应"));
        panel->resize(560 + SuggestionPanel::shadowMargins().left() + SuggestionPanel::shadowMargins().right(), 10);
        panel->resize(panel->sizeHint());
        return panel;
    }
};

TEST_F(SuggestionPanelTest, EachKindShowsItsIconTextsAndTrailingLabel) {
    auto model = makeModel();
    typeRust(*model);
    auto panel = makePanel(*model, BrowserPalette::light());
    EXPECT_EQ(panel->accessibleName(), "输入联想");
    ASSERT_EQ(model->state().suggestions.size(), 6u);
    const struct {
        const char* icon;
        bool tile;
        const char* title;
        const char* detail;
        const char* trailing;
    } rows[] = {
        {"R", true, "rust.dev", "— Rust book", "Enter 打开"},
        {"magnifyingglass", false, "rust", "", ""},
        {"clock", false, "rust book", "", ""},
        {"clock", false, "rust async", "", ""},
        {"clock", false, "rust lifetimes", "", ""},
        // Visited two hours before midnight UTC: yesterday.
        {"clock", false, "Mugs", "— shop.test/rust-mugs", "昨天"},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const auto texts = panel->rowTexts(i);
        EXPECT_EQ(texts.icon, QString::fromUtf8(rows[i].icon)) << i;
        EXPECT_EQ(texts.letterTile, rows[i].tile) << i;
        EXPECT_EQ(texts.title, QString::fromUtf8(rows[i].title)) << i;
        EXPECT_EQ(texts.detail, QString::fromUtf8(rows[i].detail)) << i;
        EXPECT_EQ(texts.trailing, QString::fromUtf8(rows[i].trailing)) << i;
    }
    // "Enter 打开" follows the highlight: off the address row once it moves.
    model->moveSelection(1);
    EXPECT_EQ(panel->rowTexts(0).trailing, "");
    EXPECT_EQ(panel->footerHint(), "↑ ↓ 选择   Enter 打开   Tab 补全   Del 删除记录");
    EXPECT_EQ(panel->engineText(), "搜索引擎：必应");
    model->moveSelection(-1);
    EXPECT_FALSE(showAndGrab(*panel, QStringLiteral("browser-suggestion-panel")).isNull());
}

TEST(SuggestionPanelTileTest, TheLetterOfTheDisplayHost) {
    const struct {
        const char* url;
        const char* letter;
    } rows[] = {
        {"https://example.com/a", "E"}, {"https://www.example.com/", "E"},
        {"https://8.8.8.8/", "8"},      {"file:///tmp/a.html", "·"},
        {"about:blank", "·"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SuggestionPanel::tileLetter(QUrl(QString::fromUtf8(row.url))), QString::fromUtf8(row.letter))
            << row.url;
    }
}

TEST_F(SuggestionPanelTest, HoverHighlightsInTheModelAndLeavingKeepsIt) {
    auto model = makeModel();
    typeRust(*model);
    auto panel = makePanel(*model, BrowserPalette::light());
    showAndGrab(*panel, QStringLiteral("browser-suggestion-panel-hover"));
    const auto layout = panel->layout();
    const QPoint origin = panel->panelRect().topLeft();
    auto centre = [&](std::size_t index) {
        for (const auto& item : layout.items) {
            if (item.index == index) return origin + item.frame.center().toPoint();
        }
        return QPoint();
    };
    // The pointer comes in over the footer first, which highlights nothing.
    // Straight to the panel: the X server's own pointer would lag a step behind.
    const auto move = [&](QPoint to) {
        QMouseEvent event(QEvent::MouseMove, QPointF(to), panel->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &event);
    };
    move(QPoint(panel->width() / 2, panel->height() - 20));
    EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(0));
    for (std::size_t target : {3u, 1u, 5u, 3u}) {
        move(centre(target));
        EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(target));
    }
    // Out past the footer: the highlight stays on the row last hovered.
    move(QPoint(panel->width() / 2, panel->height() - 3));
    EXPECT_EQ(model->state().selectedIndex, std::optional<std::size_t>(3));
    std::vector<BrowserSubmission> submitted;
    panel->setOnSubmit([&](BrowserSubmission s) { submitted.push_back(std::move(s)); });
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, centre(1));
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], BrowserSubmission::suggestion(BrowserSuggestionAction::search("rust")));
}

TEST_F(SuggestionPanelTest, ClearingRecentSearchesAsksFirst) {
    auto model = makeModel();
    model->beginEditing("");
    settle();
    ASSERT_TRUE(model->showsRecentSearches());
    auto panel = makePanel(*model, BrowserPalette::light());
    showAndGrab(*panel, QStringLiteral("browser-suggestion-panel-recent"));
    ASSERT_TRUE(panel->layout().frameOf(Line::RecentHeader));
    const auto press = [&] { QTest::mouseClick(panel.get(), Qt::LeftButton, {}, panel->clearButtonRect().center()); };
    press();
    ASSERT_TRUE(panel->confirmation());
    EXPECT_EQ(panel->confirmation()->text(), "清空最近搜索？");
    QAbstractButton* cancel = nullptr;
    QAbstractButton* clear = nullptr;
    for (QAbstractButton* button : panel->confirmation()->buttons()) {
        if (button->text() == "取消") cancel = button;
        if (button->text() == "清空") clear = button;
    }
    ASSERT_TRUE(cancel && clear);
    cancel->click();
    settle();
    EXPECT_EQ(library.state().recentSearches().size(), 4u);
    EXPECT_FALSE(panel->confirmation());
    press();
    ASSERT_TRUE(panel->confirmation());
    for (QAbstractButton* button : panel->confirmation()->buttons()) {
        if (button->text() == "清空") button->click();
    }
    settle();
    EXPECT_TRUE(library.state().recentSearches().empty());
    EXPECT_FALSE(panel->confirmation());
}

TEST_F(SuggestionPanelTest, WithoutRecentSearchesNoHeaderAndTheIncognitoFooter) {
    auto model = makeModel(true);
    model->beginEditing("");
    model->textDidChange("rust");
    advance(AddressBarModel::windowDebounce);
    auto panel = makePanel(*model, BrowserPalette::incognito());
    EXPECT_FALSE(model->showsRecentSearches());
    EXPECT_FALSE(panel->layout().frameOf(Line::RecentHeader));
    EXPECT_EQ(panel->clearButtonRect(), QRect());
    EXPECT_EQ(panel->footerHint(), "↑ ↓ 选择   Enter 打开   Tab 补全");
    EXPECT_FALSE(showAndGrab(*panel, QStringLiteral("browser-suggestion-panel-incognito")).isNull());
}

}  // namespace
}  // namespace qiv
