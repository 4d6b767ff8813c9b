#include "BrowserFeature/Views/Suggestions/AddressFieldActions.h"
#include "BrowserFeature/Views/Suggestions/BrowserAnchorKey.h"
#include "BrowserFeature/Views/Suggestions/BrowserSubmitter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionFrameReporter.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"

#include "BrowserAddressFixture.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "TestSupport/Gui/Screenshot.h"
#include "TestSupport/Patience.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace qiv {
namespace {

using namespace std::chrono_literals;
using test::settle;
using Calls = std::vector<std::string>;
using Field = BrowserSuggestionDismissal::Field;

// A window as the root will build it: a toolbar strip holding the field well
// inside the window, the page below it, and the panel laid over both under
// the field while the model lists suggestions.
struct AddressWindow {
    test::BrowserAddressFixture& fixture;
    std::unique_ptr<AddressBarModel> model;
    test::RecordingSession session;
    BrowserSuggestionDismissal dismissal;
    OmniboxAnchorKey omnibox;
    QWidget window;
    QWidget* toolbar = new QWidget(&window);
    BrowserTextField* field = new BrowserTextField(QStringLiteral("地址栏"), 0, toolbar);
    QPushButton* page = new QPushButton(QStringLiteral("网页"), &window);
    SuggestionPanel* panel = nullptr;
    AddressFieldActions* actions = nullptr;

    explicit AddressWindow(test::BrowserAddressFixture& f, bool incognito = false) : fixture(f) {
        model = fixture.makeModel(incognito);
        session.incognito = incognito;
        window.resize(900, 560);
        toolbar->setGeometry(40, 30, 820, 50);
        field->setGeometry(120, 7, 600, 36);
        page->setGeometry(0, 100, 900, 460);
        page->setFocusPolicy(Qt::StrongFocus);
        actions = new AddressFieldActions(
            *model, session, [] { return QStringLiteral("https://www.example.com/docs"); }, fixture.clock, field);
        field->setActions(actions->actions());
        panel = new SuggestionPanel(*model, BrowserPalette::light(), fixture.clock, &window);
        panel->setEngineName(QStringLiteral("必应"));
        panel->setOnSubmit([this](BrowserSubmission s) { BrowserSubmitter::submit(s, session, *model); });
        omnibox.publish(field);
        dismissal.registerModel(model.get(), Field::AddressBar);
        new SuggestionFrameReporter(*field, dismissal, Field::AddressBar, false);
        new SuggestionFrameReporter(*panel, dismissal, Field::AddressBar, true, SuggestionPanel::shadowMargins());
        QObject::connect(model.get(), &AddressBarModel::changed, &window, [this] { follow(); });
        follow();
    }

    void follow() {
        const auto& state = model->state();
        field->showText(state.text);
        const bool open = state.isEditing && state.isSuggestionListOpen && !state.suggestions.empty();
        if (open) {
            panel->placeUnder(*omnibox.frameIn(window));
            panel->raise();
        }
        panel->setVisible(open);
    }

    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, qiv::test::patienceMs));
        page->setFocus();
        settle();
    }
    void focusField() {
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
    }
    void type(const char* text) {
        QTest::keyClicks(field, QString::fromUtf8(text));
        fixture.advance(AddressBarModel::windowDebounce);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(field, key, modifiers);
        settle();
    }
};

class AddressFieldTest : public ::testing::Test, protected test::BrowserAddressFixture {};

TEST_F(AddressFieldTest, TypingListsSuggestionsOnlyAfterTheDebounce) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    EXPECT_TRUE(w.model->state().isEditing);
    EXPECT_EQ(w.model->state().text, "https://www.example.com/docs");
    EXPECT_EQ(w.session.prepared, 1) << "the click announces a page";
    const auto before = w.model->state().suggestions;
    w.field->selectAll();
    QTest::keyClicks(w.field, "rust");
    settle();
    EXPECT_EQ(w.model->state().text, "rust");
    EXPECT_EQ(w.session.prepared, 5) << "each edit announces a page";
    EXPECT_EQ(w.model->state().suggestions, before);
    advance(149ms);
    EXPECT_EQ(w.model->state().suggestions, before);
    advance(1ms);
    ASSERT_EQ(w.model->state().suggestions.size(), 6u);
    EXPECT_TRUE(w.panel->isVisible());
    EXPECT_FALSE(showAndGrab(w.window, QStringLiteral("browser-address-field-panel")).isNull());
}

// Typing is likely after a click into the field, not after the keyboard
// lands there by itself (a shortcut, the window's activation).
TEST_F(AddressFieldTest, OnlyAClickIntoTheFieldAnnouncesAPage) {
    struct Row {
        const char* name;
        std::function<void(QLineEdit&)> focus;
        int prepared;
    };
    const std::vector<Row> rows{
        {"click", [](QLineEdit& field) { QTest::mouseClick(&field, Qt::LeftButton); }, 1},
        {"shortcut", [](QLineEdit& field) { field.setFocus(Qt::ShortcutFocusReason); }, 0},
        {"tab key", [](QLineEdit& field) { field.setFocus(Qt::TabFocusReason); }, 0},
        {"window activation", [](QLineEdit& field) { field.setFocus(Qt::ActiveWindowFocusReason); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AddressWindow w(*this);
        w.show();
        row.focus(*w.field);
        settle();
        ASSERT_TRUE(w.field->hasFocus());
        EXPECT_EQ(w.session.prepared, row.prepared);
    }
}

TEST_F(AddressFieldTest, ArrowsTabDeleteAndEscapeGoToTheModel) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    w.field->selectAll();
    w.type("rust");
    ASSERT_EQ(w.model->state().selectedIndex, std::optional<std::size_t>(0));
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.model->state().selectedIndex, std::optional<std::size_t>(2));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.model->state().selectedIndex, std::optional<std::size_t>(1));
    // Delete on a recent search removes it from the library; the field keeps its text.
    w.key(Qt::Key_Down);
    ASSERT_EQ(w.model->selectedSuggestion()->text, "rust book");
    w.key(Qt::Key_Delete);
    EXPECT_EQ(library.state().recentSearches().size(), 3u);
    EXPECT_EQ(w.field->text(), "rust");
    // Tab puts the highlighted row into the field.
    ASSERT_EQ(w.model->selectedSuggestion()->text, "rust async");
    w.key(Qt::Key_Tab);
    EXPECT_EQ(w.field->text(), "rust async");
    EXPECT_TRUE(w.field->hasFocus());
    // Escape closes the list first, then ends editing and hands the keyboard to the page.
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.model->state().isSuggestionListOpen);
    EXPECT_TRUE(w.model->state().isEditing);
    EXPECT_FALSE(w.panel->isVisible());
    EXPECT_EQ(w.session.take(), Calls{});
    w.key(Qt::Key_Escape);
    EXPECT_FALSE(w.model->state().isEditing);
    EXPECT_EQ(w.session.take(), Calls{"focus none"});
}

TEST_F(AddressFieldTest, ReturnAndAltReturnByWindowAndTarget) {
    const struct {
        const char* name;
        bool incognito;
        bool alt;
        bool canOpen;
        bool hasTarget;
        int downs;
        Calls calls;
    } rows[] = {
        {"return opens the first row", false, false, true, true, 0, {"open https://rust.dev/", "focus none"}},
        {"return searches the highlighted row", false, false, true, true, 1, {"search rust", "focus none"}},
        {"alt+return: the typed text in the incognito window",
         false,
         true,
         true,
         true,
         1,
         {"focus none", "incognito https://search.test/?q=rust"}},
        {"alt+return without a target ends editing, opens nothing", false, true, true, false, 0, {"focus none"}},
        {"alt+return in the incognito window submits",
         true,
         true,
         true,
         true,
         0,
         {"open https://rust.dev/", "focus none"}},
        {"alt+return where no incognito window can open submits",
         false,
         true,
         false,
         true,
         0,
         {"open https://rust.dev/", "focus none"}},
    };
    for (const auto& row : rows) {
        AddressWindow w(*this, row.incognito);
        w.session.canOpen = row.canOpen;
        w.session.hasTarget = row.hasTarget;
        w.show();
        w.focusField();
        w.field->selectAll();
        w.type("rust");
        for (int i = 0; i < row.downs; ++i) w.key(Qt::Key_Down);
        w.key(Qt::Key_Return, row.alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(w.session.take(), row.calls) << row.name;
        EXPECT_FALSE(w.model->state().isEditing) << row.name;
    }
}

TEST_F(AddressFieldTest, ReturnWithNothingToSubmitKeepsEditing) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    w.field->selectAll();
    w.type("   ");
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.session.take(), Calls{});
    EXPECT_TRUE(w.model->state().isEditing);
}

TEST_F(AddressFieldTest, ComposingWithAnInputMethodSubmitsNothing) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    w.field->selectAll();
    w.type("rust");
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(w.field, &preedit);
    settle();
    ASSERT_TRUE(w.field->isComposing());
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Tab);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.session.take(), Calls{});
    EXPECT_EQ(w.model->state().selectedIndex, std::optional<std::size_t>(0));
    EXPECT_TRUE(w.model->state().isEditing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(w.field, &commit);
    settle();
    EXPECT_EQ(w.model->state().text, "rust你");
}

TEST_F(AddressFieldTest, LosingTheFocusEndsEditingAfterADelayUnlessTheFieldIsBack) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    QTest::mouseClick(w.page, Qt::LeftButton);
    settle();
    advance(349ms);
    EXPECT_TRUE(w.model->state().isEditing);
    advance(1ms);
    EXPECT_FALSE(w.model->state().isEditing);

    // Away and back within the delay: still editing, the text kept.
    w.focusField();
    w.field->selectAll();
    QTest::keyClicks(w.field, "ru");
    settle();
    QTest::mouseClick(w.page, Qt::LeftButton);
    settle();
    advance(100ms);
    w.focusField();
    advance(300ms);
    EXPECT_TRUE(w.model->state().isEditing);
    EXPECT_EQ(w.model->state().text, "ru");
}

TEST_F(AddressFieldTest, TheFieldAndPanelFramesReachTheDismissalInWindowCoordinates) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    w.field->selectAll();
    w.type("rust");
    ASSERT_TRUE(w.panel->isVisible());
    // The field sits at 120,7 in a toolbar at 40,30: 160,37 in the window.
    const QRectF fieldFrame(160, 37, 600, 36);
    EXPECT_EQ(*w.omnibox.frameIn(w.window), fieldFrame);
    const QRect panelFrame = w.panel->panelRect().translated(w.panel->pos());
    EXPECT_EQ(panelFrame.left(), 160);
    EXPECT_EQ(panelFrame.width(), 600);
    EXPECT_NEAR(panelFrame.top(), fieldFrame.bottom() + BrowserMetrics::suggestGap, 0.5);
    // Inside the field or the panel a press keeps editing; the field's own
    // coordinates (120,7) would lie outside both, so it would end it.
    for (const QPointF inside : {QPointF(165, 40), QPointF(755, 70), QPointF(panelFrame.center()),
                                 QPointF(panelFrame.bottomLeft()) + QPointF(2, -2)}) {
        EXPECT_FALSE(w.dismissal.mouseDown(inside)) << inside.x() << "," << inside.y();
        EXPECT_TRUE(w.model->state().isEditing);
    }
    // The toolbar moves: the frames follow in the window's coordinates.
    w.toolbar->move(40, 10);
    settle();
    EXPECT_FALSE(w.dismissal.mouseDown(QPointF(165, 20)));
    EXPECT_TRUE(w.dismissal.mouseDown(QPointF(130, 15)));
    EXPECT_FALSE(w.model->state().isEditing);
}

TEST_F(AddressFieldTest, AHiddenFieldNoLongerCountsAsInside) {
    AddressWindow w(*this);
    w.show();
    w.focusField();
    w.field->hide();
    settle();
    EXPECT_TRUE(w.dismissal.mouseDown(QPointF(165, 40)));
    EXPECT_FALSE(w.model->state().isEditing);
}

TEST(BrowserAnchorKeyTest, TheFirstPublishedWinsWhileItLives) {
    QWidget root;
    root.resize(300, 200);
    auto* first = new QWidget(&root);
    first->setGeometry(10, 20, 30, 40);
    auto* second = new QWidget(&root);
    second->setGeometry(50, 60, 70, 80);
    OmniboxAnchorKey key;
    EXPECT_EQ(key.frameIn(root), std::nullopt);
    key.publish(first);
    key.publish(second);
    root.show();
    EXPECT_EQ(key.frameIn(root), QRectF(10, 20, 30, 40));
    delete first;
    EXPECT_EQ(key.frameIn(root), std::nullopt);
    key.publish(second);
    EXPECT_EQ(key.frameIn(root), QRectF(50, 60, 70, 80));
}

}  // namespace
}  // namespace qiv
