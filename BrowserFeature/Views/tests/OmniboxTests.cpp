#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldActions.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Toolbar/SecurityIndicator.h"
#include "BrowserFeature/Views/Toolbar/VPNChip.h"
#include "BrowserFeature/Views/tests/ToolbarFixture.h"
#include "DesignKit/Tokens/QivColors.h"
#include "TestSupport/Patience.h"

#include <gtest/gtest.h>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

const BrowserVPNStatus connected{BrowserVPNStatus::Phase::Connected, "香港", BrowserVPNScope::Rule, true};

class OmniboxTest : public ToolbarFixture {
public:
    void build(BrowserScope scope = BrowserScope::Normal, bool webTab = true) {
        ToolbarFixture::build(scope, webTab);
        omnibox =
            new Omnibox({*session, *model, clock, &dismissal, &omniboxAnchor}, BrowserPalette::forScope(scope), strip);
        omnibox->setGeometry(100, 7, 700, int(BrowserMetrics::omniboxHeight));
        // The root's wiring of the focus serial.
        QObject::connect(session.get(), &BrowserSession::changed, omnibox,
                         [this] { omnibox->setFocusSerial(addressBarSerial()); });
    }

    void focusField() { click(omnibox->field()); }
    // The focus ring runs along the omnibox's top edge.
    QColor ringPixel() { return pixel(*omnibox, QPointF(omnibox->width() / 2.0, 0.5)); }

    // The active tab's address, or its pending navigation's.
    std::string activeAddress() const {
        const auto address = session->displayedURL();
        return address ? address->toString().toStdString() : "";
    }

    Omnibox* omnibox = nullptr;
};

TEST_F(OmniboxTest, DisplayShowsChipIndicatorAndShortAddressEditingTheFullAddressInTheRing) {
    build();
    commit(pageAddress);
    session->setVPNStatus(connected);
    show();
    BrowserTextField* field = omnibox->field();

    EXPECT_FALSE(omnibox->isEditing());
    ASSERT_NE(omnibox->chip(), nullptr);
    EXPECT_EQ(omnibox->chip()->text(), "VPN 加速中 · 香港");
    EXPECT_EQ(omnibox->chip()->geometry().left(), BrowserMetrics::vpnChipLeading);
    EXPECT_TRUE(omnibox->indicator()->isVisible());
    EXPECT_EQ(omnibox->indicator()->state(), BrowserSecurityState::Secure);
    EXPECT_EQ(omnibox->indicator()->geometry().left(), omnibox->chip()->geometry().right() + 1 + Omnibox::spacing);
    EXPECT_EQ(field->text(), "example.com");
    EXPECT_EQ(field->placeholder(), "搜索或输入网址");
    EXPECT_EQ(field->accessibleName(), "地址栏");
    EXPECT_EQ(field->look().textColour, BrowserPalette::light().textPrimary);
    EXPECT_EQ(field->look().weight, QivFontWeight::Medium);
    EXPECT_TRUE(omnibox->star()->isVisible());
    EXPECT_TRUE(colorsClose(ringPixel(), BrowserPalette::light().omniboxBackground.color(), 40));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-omnibox-display")).isNull());

    focusField();
    EXPECT_TRUE(omnibox->isEditing());
    EXPECT_EQ(field->text(), pageAddress);
    EXPECT_EQ(omnibox->chip(), nullptr);
    EXPECT_FALSE(omnibox->indicator()->isVisible());
    EXPECT_EQ(omnibox->leadingPadding(), BrowserMetrics::omniboxTextLeading);
    EXPECT_EQ(field->geometry().left(), BrowserMetrics::omniboxTextLeading);
    EXPECT_TRUE(omnibox->star()->isVisible()) << "the star stays while editing";
    EXPECT_TRUE(colorsClose(ringPixel(), QivColors::Border::focus.color(), 40));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-omnibox-editing")).isNull());

    // Focus to the page: editing ends 0.35 s later, and the display comes back.
    click(page);
    wait(349ms);
    EXPECT_TRUE(omnibox->isEditing());
    wait(1ms);
    EXPECT_FALSE(omnibox->isEditing());
    EXPECT_NE(omnibox->chip(), nullptr);
    EXPECT_EQ(field->text(), "example.com");
}

TEST_F(OmniboxTest, WhatTheDisplayStateShowsByPage) {
    const struct {
        const char* name;
        const char* address;
        bool downloadsPage;
        bool vpn;
        QString text;
        bool indicator;
        bool star;
        bool greyed;
        double leading;
    } rows[] = {
        {"secure page", pageAddress, false, false, "example.com", true, true, false, 14},
        {"insecure page with the VPN", "http://plain.example/", false, true, "plain.example", true, true, false, 6},
        {"downloads page", nullptr, true, false, "qiv://downloads", false, false, true, 14},
        {"new tab", nullptr, false, true, "", false, false, false, 6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build(BrowserScope::Normal, row.address != nullptr || row.downloadsPage);
        if (row.address) {
            session->selectTab(std::string(row.address) == pageAddress ? "T" : "U");
            commit(row.address);
        }
        if (row.downloadsPage) session->openInternalPage(BrowserInternalPage::Downloads);
        if (row.vpn) session->setVPNStatus(connected);
        turn();
        EXPECT_EQ(omnibox->field()->text(), row.text);
        EXPECT_EQ(!omnibox->indicator()->isHidden(), row.indicator);
        EXPECT_EQ(!omnibox->star()->isHidden(), row.star);
        EXPECT_EQ(omnibox->chip() != nullptr, row.vpn);
        EXPECT_EQ(omnibox->leadingPadding(), row.leading);
        EXPECT_EQ(omnibox->field()->look().textColour,
                  row.greyed ? BrowserPalette::light().textTertiary : BrowserPalette::light().textPrimary);
    }
    // Editing the downloads page's address is in the primary colour.
    build(BrowserScope::Normal, true);
    session->openInternalPage(BrowserInternalPage::Downloads);
    show();
    focusField();
    EXPECT_EQ(omnibox->field()->text(), "qiv://downloads");
    EXPECT_EQ(omnibox->field()->look().textColour, BrowserPalette::light().textPrimary);
}

TEST_F(OmniboxTest, TheStarTogglesTheBookmarkAndTheChipShowsTheVPNPage) {
    build();
    int shown = 0;
    session->setActions({.showVPN = [&] { ++shown; }});
    commit(pageAddress);
    session->setVPNStatus(connected);
    show();
    QAbstractButton* star = omnibox->star();
    EXPECT_EQ(star->toolTip(), "添加书签");
    EXPECT_EQ(star->size(), QSize(18, 18));
    const QPoint middle(9, 9);
    EXPECT_FALSE(colorsClose(pixel(*star, middle), QivColors::Icon::brand.color(), 30));
    click(star);
    EXPECT_TRUE(session->isActiveBookmarked());
    EXPECT_EQ(star->toolTip(), "取消书签");
    EXPECT_EQ(star->accessibleName(), "取消书签");
    EXPECT_TRUE(colorsClose(pixel(*star, middle), QivColors::Icon::brand.color(), 30));
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-omnibox-bookmarked")).isNull());
    click(star);
    EXPECT_FALSE(session->isActiveBookmarked());
    EXPECT_EQ(star->toolTip(), "添加书签");

    click(omnibox->chip());
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(omnibox->isEditing()) << "the chip is no way into the field";
    // A window without a VPN page: the click does nothing.
    session->setActions({});
    click(omnibox->chip());
    EXPECT_EQ(shown, 1);
}

TEST_F(OmniboxTest, TypingReachesTheModelAndReturnOpensInTheCurrentTab) {
    build();
    commit(pageAddress);
    show();
    focusField();
    omnibox->field()->selectAll();
    QTest::keyClicks(omnibox->field(), "r");
    turn();
    EXPECT_EQ(model->state().text, "r");
    EXPECT_TRUE(model->state().isSuggestionListOpen);
    EXPECT_EQ(omnibox->field()->text(), "r");
    const auto before = model->state().suggestions;
    wait(AddressBarModel::windowDebounce - 1ms);
    EXPECT_EQ(model->state().suggestions, before) << "recomputed only after the debounce";
    wait(1ms);
    EXPECT_NE(model->state().suggestions, before);

    QTest::keyClicks(omnibox->field(), "ust.dev/book");
    wait(AddressBarModel::windowDebounce);
    const int serial = session->state().focusRequest.serial;
    QTest::keyClick(omnibox->field(), Qt::Key_Return);
    turn();
    EXPECT_EQ(activeAddress(), "https://rust.dev/book");
    EXPECT_EQ(session->normalTabs().size(), 2u) << "the current tab navigates";
    EXPECT_FALSE(model->state().isEditing);
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{BrowserFocusRequest::Target::None, serial + 1}));
}

// The field may hold the keyboard while the model is not editing: a submit
// whose page takes no focus (an error or internal page, a load not yet
// shown) leaves it there, and focus that arrives with the window's
// activation starts no editing. Typing must still edit, not be replaced by
// the shown address.
TEST_F(OmniboxTest, TypingEditsWhenTheFieldHasTheKeyboardWithoutEditing) {
    const struct {
        const char* name;
        bool fromActivation;
    } rows[] = {
        {"after a submit that gave the page nothing to focus", false},
        {"from the window's activation", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build();
        commit(pageAddress);
        BrowserTextField* field = omnibox->field();
        if (row.fromActivation) {
            field->setFocus();
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), qiv::test::patienceMs));
            turn();
        } else {
            show();
            focusField();
            field->selectAll();
            QTest::keyClicks(field, "rust.dev");
            QTest::keyClick(field, Qt::Key_Return);
            turn();
            ASSERT_EQ(activeAddress(), "https://rust.dev");
        }
        ASSERT_TRUE(field->hasFocus());
        ASSERT_FALSE(model->state().isEditing);

        field->selectAll();
        QTest::keyClicks(field, "docs.rs");
        turn();
        EXPECT_TRUE(model->state().isEditing);
        EXPECT_EQ(field->text(), "docs.rs");
        EXPECT_EQ(model->state().text, "docs.rs");
        QTest::keyClick(field, Qt::Key_Return);
        turn();
        EXPECT_EQ(activeAddress(), "https://docs.rs");
    }
}

TEST_F(OmniboxTest, KeysRightAfterTypingActOnTheTypedTextNotOnARowOfTheOldList) {
    const struct {
        const char* name;
        Qt::Key key;
        std::string text;
        std::string address;
    } rows[] = {
        {"return opens the typed address", Qt::Key_Return, "rust.dev", "https://rust.dev"},
        {"tab completes nothing", Qt::Key_Tab, "rust.dev", pageAddress},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build();
        commit(pageAddress);
        show();
        focusField();
        ASSERT_TRUE(model->selectedSuggestion()) << "editing starts with the page's own row selected";
        // Pasted and sent within the debounce: the list is still the old text's.
        omnibox->field()->selectAll();
        QTest::keyClicks(omnibox->field(), "rust.dev");
        QTest::keyClick(omnibox->field(), row.key);
        turn();
        EXPECT_EQ(model->state().text.toStdString(), row.text);
        EXPECT_EQ(activeAddress(), row.address);
    }
}

TEST_F(OmniboxTest, EscapeClosesTheListThenEndsEditingAndGivesThePageTheFocusRequest) {
    build();
    commit(pageAddress);
    show();
    focusField();
    omnibox->field()->selectAll();
    QTest::keyClicks(omnibox->field(), "rust");
    wait(AddressBarModel::windowDebounce);
    ASSERT_TRUE(model->state().isSuggestionListOpen);
    const int serial = session->state().focusRequest.serial;
    QTest::keyClick(omnibox->field(), Qt::Key_Escape);
    turn();
    EXPECT_FALSE(model->state().isSuggestionListOpen);
    EXPECT_TRUE(model->state().isEditing);
    EXPECT_EQ(omnibox->field()->text(), "rust") << "the field's own cancel never runs";
    QTest::keyClick(omnibox->field(), Qt::Key_Escape);
    turn();
    EXPECT_FALSE(model->state().isEditing);
    EXPECT_EQ(session->state().focusRequest, (BrowserFocusRequest{BrowserFocusRequest::Target::None, serial + 1}));
    EXPECT_EQ(omnibox->field()->text(), "example.com");
}

TEST_F(OmniboxTest, AltReturnByWindow) {
    const struct {
        const char* name;
        BrowserScope scope;
        bool canOpen;
        std::vector<std::string> incognito;
        bool navigates;
    } rows[] = {
        {"normal window: the incognito window", BrowserScope::Normal, true, {"https://rust.dev"}, false},
        {"no incognito window to open: the current tab", BrowserScope::Normal, false, {}, true},
        {"incognito window: the current tab", BrowserScope::Incognito, true, {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        build(row.scope);
        commit(pageAddress);
        std::vector<std::string> opened;
        if (row.canOpen)
            session->setActions({.openIncognito = [&](const std::optional<QUrl>& u) {
                opened.push_back(u ? u->toString().toStdString() : "none");
            }});
        show();
        focusField();
        omnibox->field()->selectAll();
        QTest::keyClicks(omnibox->field(), "rust.dev");
        QTest::keyClick(omnibox->field(), Qt::Key_Return, Qt::AltModifier);
        turn();
        EXPECT_EQ(opened, row.incognito);
        EXPECT_EQ(activeAddress(), row.navigates ? "https://rust.dev" : pageAddress);
        EXPECT_FALSE(model->state().isEditing);
        EXPECT_EQ(session->state().focusRequest.target, BrowserFocusRequest::Target::None);
    }
}

TEST_F(OmniboxTest, AFocusRequestForTheAddressBarActsOncePerSerial) {
    build();
    commit(pageAddress);
    show();
    BrowserTextField* field = omnibox->field();
    ASSERT_FALSE(field->hasFocus());
    session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test::patienceMs));
    turn();
    EXPECT_TRUE(model->state().isEditing);
    EXPECT_EQ(field->selectedText(), pageAddress) << "the whole address selected";

    // The page takes the keyboard back; the session changes without a new
    // request, so the same serial is handed down again: nothing happens.
    click(page);
    wait(AddressFieldActions::editingEndDelay);
    ASSERT_FALSE(model->state().isEditing);
    session->setVPNStatus(connected);
    turn();
    EXPECT_FALSE(field->hasFocus());
    // A request for the find field hands the address bar 0; the next one for
    // the address bar focuses it again.
    session->requestFocus(BrowserFocusRequest::Target::FindField);
    turn();
    EXPECT_FALSE(field->hasFocus());
    session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test::patienceMs));
}

TEST_F(OmniboxTest, ItsFrameIsTheAnchorAndTheAddressBarsFrameInWindowCoordinates) {
    build();
    commit(pageAddress);
    show();
    // 100,7 in a strip at 20,30.
    const QRectF frame(120, 37, 700, 36);
    EXPECT_EQ(omniboxAnchor.anchor(), omnibox);
    EXPECT_EQ(*omniboxAnchor.frameIn(*window), frame);
    focusField();
    EXPECT_FALSE(dismissal.mouseDown(QPointF(125, 40)));
    EXPECT_TRUE(model->state().isEditing);
    EXPECT_TRUE(dismissal.mouseDown(QPointF(110, 40))) << "left of the omnibox";
    EXPECT_FALSE(model->state().isEditing);
}

TEST_F(OmniboxTest, IncognitoPaletteDrawsTheDarkBoxAndChip) {
    build(BrowserScope::Incognito);
    commit(pageAddress);
    session->setVPNStatus(connected);
    show();
    ASSERT_NE(omnibox->chip(), nullptr);
    EXPECT_TRUE(omnibox->chip()->isDark());
    EXPECT_TRUE(colorsClose(ringPixel(), BrowserPalette::incognito().omniboxBackground.color(), 40));
    EXPECT_EQ(omnibox->field()->look().textColour, BrowserPalette::incognito().textPrimary);
    EXPECT_FALSE(showAndGrab(*window, QStringLiteral("browser-omnibox-incognito")).isNull());
}

}  // namespace
}  // namespace qiv::test
