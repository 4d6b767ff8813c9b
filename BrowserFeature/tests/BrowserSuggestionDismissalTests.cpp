#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"

#include "BrowserFeature/Library/InMemoryBrowserLibraryStore.h"
#include "TestSupport/ManualClock.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qiv {
namespace {

using Field = BrowserSuggestionDismissal::Field;

// The address field across the toolbar, its panel below it; the new-tab
// search box lower down.
const QRectF addressField(100, 10, 200, 30);
const QRectF addressPanel(100, 40, 300, 200);
const QRectF homeField(150, 400, 300, 40);

class BrowserSuggestionDismissalTests : public ::testing::Test {
protected:
    BrowserSuggestionDismissalTests() : library_(store_, clock_.now()) {
        library_.recordSearch("weather", clock_.now());
        dismissal_.registerModel(address_.get(), Field::AddressBar);
        dismissal_.registerModel(home_.get(), Field::HomeSearch);
        dismissal_.setFieldFrame(addressField, Field::AddressBar);
        dismissal_.setPanelFrame(addressPanel, Field::AddressBar);
        dismissal_.setFieldFrame(homeField, Field::HomeSearch);
    }

    std::unique_ptr<AddressBarModel> makeModel() {
        return std::make_unique<AddressBarModel>(library_, AddressBarModel::windowDebounce, false, clock_);
    }

    test::ManualClock clock_;
    InMemoryBrowserLibraryStore store_{BrowserLibrarySnapshot{}};
    BrowserLibrary library_;
    std::unique_ptr<AddressBarModel> address_ = makeModel();
    std::unique_ptr<AddressBarModel> home_ = makeModel();
    BrowserSuggestionDismissal dismissal_;
};

// The field spans x 100..300 and y 10..40; grown by 1 it spans 99..301 and
// 9..41, its left and top edges included, its right and bottom ones not.
TEST_F(BrowserSuggestionDismissalTests, TheFieldIsGrownByOnePoint) {
    struct Case {
        QPointF point;
        bool outside;
    };
    const std::vector<Case> cases = {
        {{200, 20}, false}, {{99.5, 20}, false},  {{99, 20}, false}, {{98, 20}, true},
        {{98.9, 20}, true}, {{300.5, 20}, false}, {{301, 20}, true}, {{200, 9}, false},
        {{200, 8.5}, true}, {{200, 40.9}, false}, {{302, 20}, true}, {{400, 400}, true},
    };
    dismissal_.setPanelFrame(std::nullopt, Field::AddressBar);
    for (const auto& c : cases) {
        address_->beginEditing("https://example.com/");
        EXPECT_EQ(dismissal_.mouseDown(c.point), c.outside) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(address_->state().isEditing, !c.outside) << c.point.x() << "," << c.point.y();
        address_->endEditing();
    }
}

TEST_F(BrowserSuggestionDismissalTests, AClickOutsideEndsEditingLikeEndEditing) {
    address_->beginEditing("");
    ASSERT_TRUE(address_->state().isSuggestionListOpen);
    address_->textDidChange("wea");
    QCoreApplication::processEvents();
    ASSERT_EQ(clock_.pendingSleepers(), 1u);
    EXPECT_TRUE(dismissal_.mouseDown({600, 300}));
    EXPECT_EQ(address_->state(), (AddressBarModel::State{"wea", false, {}, std::nullopt, false}));
    // The debounce of the last keystroke was cancelled with it.
    clock_.advance(AddressBarModel::windowDebounce);
    QCoreApplication::processEvents();
    EXPECT_TRUE(address_->state().suggestions.empty());
}

TEST_F(BrowserSuggestionDismissalTests, AnOpenPanelCountsAsInsideAClosedOneDoesNot) {
    address_->beginEditing("");
    ASSERT_TRUE(address_->state().isSuggestionListOpen);
    EXPECT_FALSE(dismissal_.mouseDown({350, 200}));
    EXPECT_TRUE(address_->state().isEditing);
    ASSERT_TRUE(address_->dismissSuggestions());
    EXPECT_TRUE(dismissal_.mouseDown({350, 200}));
    EXPECT_FALSE(address_->state().isEditing);
}

TEST_F(BrowserSuggestionDismissalTests, EachFieldIsDismissedOnItsOwn) {
    struct Case {
        const char* name;
        QPointF point;
        bool addressEditing;
        bool homeEditing;
    };
    const std::vector<Case> cases = {
        {"a click in the search box ends the address field", {200, 420}, false, true},
        {"a click in the address field ends the search box", {200, 20}, true, false},
        {"a click in the address panel ends the search box", {350, 100}, true, false},
        {"a click elsewhere ends both", {20, 600}, false, false},
    };
    for (const auto& c : cases) {
        address_->beginEditing("");
        home_->beginEditing("");
        EXPECT_TRUE(dismissal_.mouseDown(c.point)) << c.name;
        EXPECT_EQ(address_->state().isEditing, c.addressEditing) << c.name;
        EXPECT_EQ(home_->state().isEditing, c.homeEditing) << c.name;
        address_->endEditing();
        home_->endEditing();
    }
}

TEST_F(BrowserSuggestionDismissalTests, NothingToDismiss) {
    EXPECT_FALSE(dismissal_.mouseDown({20, 600}));
    address_->beginEditing("");
    EXPECT_FALSE(dismissal_.mouseDown({200, 20}));
    EXPECT_TRUE(address_->state().isEditing);
    EXPECT_FALSE(home_->state().isEditing);
}

// A field whose frame never came, with its panel closed, has no inside.
TEST_F(BrowserSuggestionDismissalTests, AnUnreportedFieldCountsEveryClickAsOutside) {
    dismissal_.setFieldFrame(std::nullopt, Field::HomeSearch);
    home_->beginEditing("https://example.com/");
    ASSERT_FALSE(home_->state().isSuggestionListOpen);
    EXPECT_TRUE(dismissal_.mouseDown({200, 420}));
    EXPECT_FALSE(home_->state().isEditing);
}

TEST_F(BrowserSuggestionDismissalTests, LosingKeyClosesOnlyAnOpenPanelWithRows) {
    address_->beginEditing("");
    ASSERT_TRUE(address_->state().isSuggestionListOpen);
    const auto rows = address_->state().suggestions;
    ASSERT_FALSE(rows.empty());
    library_.clearRecentSearches();
    home_->beginEditing("");
    ASSERT_TRUE(home_->state().isSuggestionListOpen);
    ASSERT_TRUE(home_->state().suggestions.empty());

    dismissal_.windowDidResignKey();
    EXPECT_FALSE(address_->state().isSuggestionListOpen);
    EXPECT_TRUE(address_->state().isEditing);
    EXPECT_EQ(address_->state().suggestions, rows);
    // An open but empty panel is left as it is.
    EXPECT_TRUE(home_->state().isSuggestionListOpen);
    EXPECT_TRUE(home_->state().isEditing);
    // The next edit opens the panel again.
    address_->textDidChange("w");
    EXPECT_TRUE(address_->state().isSuggestionListOpen);
}

TEST_F(BrowserSuggestionDismissalTests, ModelsAreHeldWeakly) {
    home_->beginEditing("");
    QPointer<AddressBarModel> watched = address_.get();
    address_->beginEditing("");
    address_.reset();
    EXPECT_TRUE(watched.isNull());
    // Only the search box is still there to dismiss.
    EXPECT_FALSE(dismissal_.mouseDown({200, 420}));
    dismissal_.windowDidResignKey();
    EXPECT_FALSE(home_->state().isSuggestionListOpen);
    // A later registration replaces the earlier one.
    auto replacement = makeModel();
    dismissal_.registerModel(replacement.get(), Field::AddressBar);
    replacement->beginEditing("");
    EXPECT_TRUE(dismissal_.mouseDown({20, 600}));
    EXPECT_FALSE(replacement->state().isEditing);
}

TEST_F(BrowserSuggestionDismissalTests, FieldWords) {
    EXPECT_EQ(toWire(Field::AddressBar), "addressBar");
    EXPECT_EQ(toWire(Field::HomeSearch), "homeSearch");
    EXPECT_EQ(fromWire<Field>("homeSearch"), Field::HomeSearch);
    EXPECT_EQ(fromWire<Field>("HomeSearch"), std::nullopt);
    EXPECT_EQ(BrowserSuggestionDismissal::allFields, (std::array<Field, 2>{Field::AddressBar, Field::HomeSearch}));
}

}  // namespace
}  // namespace qiv
