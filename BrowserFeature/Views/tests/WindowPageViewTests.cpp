#include "BrowserFeature/Session/BrowserDocumentCommands.h"
#include "BrowserFeature/Session/BrowserNotices.h"
#include "BrowserFeature/Views/Kit/BrowserMetrics.h"
#include "BrowserFeature/Views/Menu/BrowserMenuPanel.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Sheets/BrowserModalHost.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanel.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Toolbar/BrowserToolbar.h"
#include "BrowserFeature/Views/Toolbar/Omnibox.h"
#include "BrowserFeature/Views/Toolbar/ToolbarIconButton.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserFindBar.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/Window/BrowserTabItem.h"
#include "BrowserFeature/Views/Window/BrowserTabStrip.h"
#include "BrowserFeature/Views/Window/ExternalAppPrompt.h"
#include "BrowserFeature/Views/Window/FormPromptHost.h"
#include "BrowserFeature/Views/Window/NoticeToast.h"
#include "BrowserFeature/Views/Window/WebPageContainer.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"

#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>

namespace qiv::test {
namespace {

using Chrome = BrowserPageView::Chrome;

// Counts the keys that reach a widget after the application's filters.
class KeyRecorder : public QObject {
public:
    QList<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

class BrowserPageViewTest : public BrowserWindowFixture {
public:
    static constexpr QSize windowSize{1100, 720};

    void build(Chrome chrome, BrowserScope scope = BrowserScope::Normal) {
        view.reset();
        session = scope == BrowserScope::Normal
                      ? normal({web("A", "https://a.example/", "A"), web("B", "https://b.example/", "B"),
                                web("C", "https://c.example/", "C")},
                               "A")
                      : incognito({"https://a.example/", "https://b.example/", "https://c.example/"});
        view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock}, chrome);
        view->resize(windowSize);
        showActive(*view);
        settle();
    }

    QRect inView(QWidget* widget) const { return QRect(widget->mapTo(view.get(), QPoint(0, 0)), widget->size()); }
    // Where a real press at this point of the view lands.
    void pressAt(QPoint point) {
        QWidget* target = view->childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view.get(), point));
        settle();
    }
    QLineEdit* addressField() const { return view->toolbar()->omnibox()->field(); }
    void openMenu() {
        QTest::mouseClick(view->toolbar()->menuButton(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(view->isMenuOpen());
        ASSERT_TRUE(view->menuPanel()->isVisible());
    }

    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<BrowserPageView> view;
};

// The window as the X server shows it (what a person sees), saved for a look.
QImage grabScreen(QWidget& window, const QString& name) {
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    shot.save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return shot;
}

int countColour(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++count;
    return count;
}

// Typing on the home page of a window with no web page, readied for the
// engine's drawing: a click into the search field makes the blank tab's page
// ahead, and its view waits shown (a web view readies its drawing only once
// shown) at the content area's place under the parts, which cover it:
// nothing of it shows, and the field keeps the keyboard. With the address it
// shows as any page.
TEST_F(BrowserPageViewTest, ThePageMadeAheadWaitsCoveredAtTheContentPlaceAndShowsOnceItHasAnAddress) {
    std::vector<std::unique_ptr<QWidget>> views;
    factory.onMake = [&views](ScriptedBrowserWebPage& page) {
        auto loud = std::make_unique<QWidget>();
        loud->setAutoFillBackground(true);
        QPalette colours = loud->palette();
        colours.setColor(QPalette::Window, Qt::red);
        loud->setPalette(colours);
        page.shownView = loud.get();
        views.push_back(std::move(loud));
    };
    session = make();
    session->setVisible(true);
    ASSERT_TRUE(session->showsHomePage());
    view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock}, Chrome::Card);
    view->resize(windowSize);
    // As the main window readied for the engine's drawing.
    view->winId();
    view->windowHandle()->setSurfaceType(QSurface::OpenGLSurface);
    showActive(*view);
    view->setFocus();
    settle();
    ASSERT_TRUE(views.empty()) << "no page before the user turns to a field";

    QLineEdit* field = view->landingPage()->searchBox()->field();
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    ASSERT_EQ(views.size(), 1u);
    QWidget* web = views.front().get();
    EXPECT_EQ(view->coveredPageView(), web);
    EXPECT_TRUE(web->isVisible()) << "shown, to ready its drawing";
    EXPECT_EQ(view->body()->children().indexOf(web), 0) << "under every part";
    const QRect covered = inView(web);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a.example"));
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("a.example"));
    const QImage typing = grabScreen(*view, QStringLiteral("browser-page-made-ahead-covered"));
    ASSERT_FALSE(typing.isNull());
    EXPECT_EQ(countColour(typing, typing.rect(), Qt::red), 0) << "nothing of the page shows";
    EXPECT_TRUE(session->showsHomePage());

    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_FALSE(session->showsHomePage());
    ASSERT_NE(view->contentArea()->pageContainer(), nullptr);
    EXPECT_EQ(view->contentArea()->pageContainer()->hostedView(), web);
    EXPECT_EQ(view->coveredPageView(), nullptr);
    EXPECT_EQ(inView(view->contentArea()), covered) << "made at the content area's place";
    EXPECT_EQ(static_cast<ScriptedBrowserWebPage*>(session->activePage())->loaded.size(), 1u);
    const QImage shown = grabScreen(*view, QStringLiteral("browser-page-made-ahead-shown"));
    const QRect area = inView(view->contentArea()).adjusted(20, 20, -20, -20);
    EXPECT_EQ(countColour(shown, area, Qt::red), area.width() * area.height()) << "the page shows";
}

// A window not readied for the engine's drawing is made anew when the first
// engine view shows in it: the page made ahead waits hidden there, and
// shows once it has its address.
TEST_F(BrowserPageViewTest, InAWindowNotReadiedForTheEngineThePageMadeAheadWaitsHidden) {
    std::vector<std::unique_ptr<QWidget>> views;
    factory.onMake = [&views](ScriptedBrowserWebPage& page) {
        views.push_back(std::make_unique<QWidget>());
        page.shownView = views.back().get();
    };
    session = make();
    session->setVisible(true);
    view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock}, Chrome::Card);
    view->resize(windowSize);
    showActive(*view);
    ASSERT_EQ(view->windowHandle()->surfaceType(), QSurface::RasterSurface);
    view->setFocus();
    settle();
    QLineEdit* field = view->landingPage()->searchBox()->field();
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    ASSERT_EQ(views.size(), 1u);
    QWidget* web = views.front().get();
    EXPECT_EQ(view->coveredPageView(), web);
    EXPECT_TRUE(web->isHidden());
    QTest::keyClicks(field, QStringLiteral("a.example"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_NE(view->contentArea()->pageContainer(), nullptr);
    EXPECT_EQ(view->contentArea()->pageContainer()->hostedView(), web);
    EXPECT_TRUE(web->isVisible());
    EXPECT_EQ(inView(web), inView(view->contentArea()));
}

TEST_F(BrowserPageViewTest, PartsStackFromTheTopAndTheCardFollowsTheChrome) {
    struct Row {
        Chrome chrome;
        BrowserScope scope;
        int inset;
        double tabLeading;
        const char* screenshot;
    };
    const Row rows[] = {
        {Chrome::Card, BrowserScope::Normal, 1, BrowserMetrics::tabStripLeading, "browser-page-view-card"},
        {Chrome::Window, BrowserScope::Incognito, 0, BrowserMetrics::incognitoWindowTabLeading,
         "browser-page-view-window-incognito"},
        {Chrome::Window, BrowserScope::Normal, 0, BrowserMetrics::incognitoWindowTabLeading,
         "browser-page-view-window"},
        {Chrome::Card, BrowserScope::Incognito, 1, BrowserMetrics::tabStripLeading, "browser-page-view-card-incognito"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screenshot);
        build(row.chrome, row.scope);
        const auto& palette = BrowserPalette::forScope(row.scope);
        EXPECT_EQ(&view->palette(), &palette);
        EXPECT_EQ(view->body()->geometry(),
                  QRect(QPoint(0, 0), windowSize).adjusted(row.inset, row.inset, -row.inset, -row.inset));

        const QRect strip = inView(view->tabStrip());
        const QRect toolbar = inView(view->toolbar());
        const QRect content = inView(view->contentArea());
        EXPECT_EQ(strip.top(), row.inset);
        EXPECT_EQ(toolbar.top(), strip.bottom() + 1);
        EXPECT_EQ(content.top(), toolbar.bottom() + 1);
        EXPECT_EQ(content.bottom(), windowSize.height() - 1 - row.inset);
        EXPECT_EQ(toolbar.width(), windowSize.width() - 2 * row.inset);
        EXPECT_FALSE(view->findBar()->isVisible());
        EXPECT_FALSE(view->landingPage()->isVisible());
        EXPECT_FALSE(view->menuPanel()->isVisible());
        EXPECT_FALSE(view->suggestionPanel()->isVisible());
        for (QWidget* overlay : std::initializer_list<QWidget*>{view->modalHost(), view->noticeToast(),
                                                                view->formPrompt(), view->externalAppPrompt()})
            EXPECT_EQ(overlay->parentWidget(), view->body());
        ASSERT_EQ(view->tabStrip()->tabItems().size(), 3U);
        EXPECT_EQ(view->tabStrip()->tabItems().front()->mapTo(view->tabStrip(), QPoint(0, 0)).x(), int(row.tabLeading));

        // The strip reaches into the window's corner; the card's rounded
        // corner leaves it out.
        const QColor corner = pixel(*view, QPointF(1, 1));
        const QColor stripTop = pixel(*view, QPointF(windowSize.width() / 2.0, 3));
        EXPECT_EQ(colorsClose(corner, stripTop, 2), row.chrome == Chrome::Window);

        session->documentCommands().showFind();
        settle();
        ASSERT_TRUE(view->findBar()->isVisible());
        EXPECT_EQ(inView(view->findBar()).top(), toolbar.bottom() + 1);
        EXPECT_EQ(inView(view->contentArea()).top(), inView(view->findBar()).bottom() + 1);
        session->documentCommands().closeFind();
        settle();
        EXPECT_FALSE(view->findBar()->isVisible());
        EXPECT_FALSE(showAndGrab(*view, QString::fromUtf8(row.screenshot)).isNull());
    }
}

TEST_F(BrowserPageViewTest, TheOnlyBlankTabShowsTheLandingPageAloneAndClosesTheMenu) {
    build(Chrome::Card);
    openMenu();
    session->closeTab("B");
    session->closeTab("C");
    session->newTab();
    session->closeTab("A");
    settle();
    ASSERT_TRUE(session->showsHomePage());
    EXPECT_TRUE(view->landingPage()->isVisible());
    EXPECT_FALSE(view->tabStrip()->isVisible());
    EXPECT_FALSE(view->toolbar()->isVisible());
    EXPECT_FALSE(view->contentArea()->isVisible());
    EXPECT_FALSE(view->isMenuOpen()) << "the home page closes the menu";
    EXPECT_FALSE(view->menuPanel()->isVisible());
    view->setMenuOpen(true);
    EXPECT_FALSE(view->menuPanel()->isVisible());
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-page-view-home")).isNull());

    session->open(url("https://d.example/"), BrowserTabKind::Web, BrowserOpenDisposition::NewTab);
    settle();
    EXPECT_FALSE(view->landingPage()->isVisible());
    EXPECT_TRUE(view->toolbar()->isVisible());
}

TEST_F(BrowserPageViewTest, EscapeClosesTheOpenMenuOnlyAndOtherwisePassesOn) {
    struct Row {
        const char* name;
        bool menuOpen;
        Qt::KeyboardModifiers modifiers;
        bool menuOpenAfter;
        bool reachesField;
    };
    const Row rows[] = {
        {"menu open", true, Qt::NoModifier, false, false},
        {"menu closed", false, Qt::NoModifier, false, true},
        {"menu open, with Shift", true, Qt::ShiftModifier, true, true},
    };
    build(Chrome::Card);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view->setMenuOpen(false);
        if (row.menuOpen) {
            openMenu();
            view->menuPanel()->setSubmenu(BrowserMenuItem::History);
        }
        KeyRecorder recorder;
        addressField()->installEventFilter(&recorder);
        QTest::keyClick(addressField(), Qt::Key_Escape, row.modifiers);
        settle();
        EXPECT_EQ(view->isMenuOpen(), row.menuOpenAfter);
        EXPECT_EQ(view->menuPanel()->isVisible(), row.menuOpenAfter);
        EXPECT_EQ(view->toolbar()->menuButton()->isHighlighted(), row.menuOpenAfter);
        if (!row.menuOpenAfter) EXPECT_EQ(view->menuPanel()->submenu(), std::nullopt);
        EXPECT_EQ(recorder.keys.contains(Qt::Key_Escape), row.reachesField);
    }
}

TEST_F(BrowserPageViewTest, BracketShortcutsSwitchTabsExactlyAndOnlyInTheirWindow) {
    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* activeAfter;
    };
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Row rows[] = {
        {"Ctrl+Shift+] from A", Qt::Key_BracketRight, ctrlShift, "B"},
        {"Ctrl+Shift+} as typed with Shift", Qt::Key_BraceRight, ctrlShift, "C"},
        {"wraps to the first", Qt::Key_BracketRight, ctrlShift, "A"},
        {"Ctrl+Shift+[ wraps to the last", Qt::Key_BracketLeft, ctrlShift, "C"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "A"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrlShift, "C"},
        {"Ctrl+] without Shift", Qt::Key_BracketRight, Qt::ControlModifier, "C"},
        {"with Alt as well", Qt::Key_BracketRight, ctrlShift | Qt::AltModifier, "C"},
        {"Shift+] alone", Qt::Key_BracketRight, Qt::ShiftModifier, "C"},
    };
    build(Chrome::Card);
    // They work while text is typed in the address field.
    addressField()->setFocus();
    settle();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::keyClick(addressField(), row.key, row.modifiers);
        settle();
        EXPECT_EQ(session->activeTabID(), std::string(row.activeAfter));
    }

    // Another window of the application is left alone.
    QLineEdit other;
    showActive(other);
    QTest::keyClick(&other, Qt::Key_BracketRight, ctrlShift);
    settle();
    EXPECT_EQ(session->activeTabID(), std::string("C"));

    // Hidden, the view listens no more.
    view->hide();
    EXPECT_FALSE(view->isMonitoring());
    QTest::keyClick(addressField(), Qt::Key_BracketRight, ctrlShift);
    EXPECT_EQ(session->activeTabID(), std::string("C"));
}

TEST_F(BrowserPageViewTest, MenuSitsUnderItsButtonAndAPressBesideItClosesItWithoutReachingBeneath) {
    build(Chrome::Window);
    openMenu();
    const QRect button = inView(view->toolbar()->menuButton());
    const QRect panel = QRect(view->menuPanel()->mapTo(view.get(), view->menuPanel()->panelRect().topLeft()),
                              view->menuPanel()->panelRect().size());
    EXPECT_EQ(panel.right() + 1, button.right() + 1 + int(BrowserMetrics::menuTrailingOverhang));
    EXPECT_NEAR(panel.top(), button.bottom() + 1 + BrowserMetrics::menuGapBelowButton, 1);
    EXPECT_TRUE(view->toolbar()->menuButton()->isHighlighted());

    // A press on another tab closes the menu and selects nothing.
    pressAt(inView(view->tabStrip()->tabItem("B")).center());
    EXPECT_FALSE(view->isMenuOpen());
    EXPECT_FALSE(view->menuPanel()->isVisible());
    EXPECT_FALSE(view->toolbar()->menuButton()->isHighlighted());
    EXPECT_EQ(session->activeTabID(), std::string("A"));

    // The menu button flips it; the panel's own close request closes it.
    openMenu();
    pressAt(button.center());
    EXPECT_FALSE(view->isMenuOpen());
    openMenu();
    view->menuPanel()->requestClose();
    settle();
    EXPECT_FALSE(view->isMenuOpen());
    EXPECT_FALSE(view->menuPanel()->isVisible());
}

TEST_F(BrowserPageViewTest, SuggestionPanelHangsUnderTheOmniboxAndAPressOutsideEndsEditing) {
    build(Chrome::Card);
    addressField()->setFocus();
    QTest::keyClicks(addressField(), QStringLiteral("qiv"));
    wait(AddressBarModel::windowDebounce);
    settle();
    ASSERT_TRUE(view->addressBar().state().isEditing);
    ASSERT_FALSE(view->addressBar().state().suggestions.empty());
    ASSERT_TRUE(view->suggestionPanel()->isVisible());
    const QRect omnibox = inView(view->toolbar()->omnibox());
    const QRect panel =
        QRect(view->suggestionPanel()->mapTo(view.get(), view->suggestionPanel()->panelRect().topLeft()),
              view->suggestionPanel()->panelRect().size());
    EXPECT_EQ(panel.left(), omnibox.left());
    EXPECT_EQ(panel.width(), omnibox.width());
    EXPECT_NEAR(panel.top(), omnibox.bottom() + 1 + BrowserMetrics::suggestGap, 1);
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-page-view-suggestions")).isNull());

    // A press inside the field changes nothing.
    QTest::mouseClick(addressField(), Qt::LeftButton, {}, QPoint(40, addressField()->height() / 2));
    settle();
    EXPECT_TRUE(view->addressBar().state().isEditing);

    pressAt(inView(view->contentArea()).center());
    EXPECT_FALSE(view->addressBar().state().isEditing);
    EXPECT_FALSE(view->suggestionPanel()->isVisible());
    EXPECT_FALSE(addressField()->hasFocus());
}

TEST_F(BrowserPageViewTest, ADialogOfTheWindowKeepsTheListOpenAndAnotherWindowClosesIt) {
    build(Chrome::Card);
    const auto typeAndWait = [this] {
        showActive(*view);
        addressField()->setFocus();
        QTest::keyClicks(addressField(), QStringLiteral("q"));
        wait(AddressBarModel::windowDebounce);
        settle();
        ASSERT_TRUE(view->addressBar().state().isSuggestionListOpen);
    };
    typeAndWait();
    {
        QDialog dialog(view.get());
        showActive(dialog);
        settle();
        EXPECT_TRUE(view->addressBar().state().isSuggestionListOpen);
    }
    typeAndWait();
    QLineEdit other;
    showActive(other);
    settle();
    EXPECT_FALSE(view->addressBar().state().isSuggestionListOpen);
    EXPECT_TRUE(view->addressBar().state().isEditing) << "editing stays for the next edit";
}

TEST_F(BrowserPageViewTest, HidingEndsEditingAndTheSessionsVisibilityAndThePreferenceReachesBothFields) {
    build(Chrome::Card);
    addressField()->setFocus();
    QTest::keyClicks(addressField(), QStringLiteral("q"));
    settle();
    ASSERT_TRUE(view->addressBar().state().isEditing);
    view->hide();
    EXPECT_FALSE(session->isVisible());
    EXPECT_FALSE(view->addressBar().state().isEditing);
    EXPECT_FALSE(view->isMonitoring());
    showActive(*view);
    EXPECT_TRUE(session->isVisible());
    EXPECT_TRUE(view->isMonitoring());

    auto preferences = session->state().preferences;
    preferences.showsSuggestions = false;
    session->setPreferences(preferences);
    settle();
    EXPECT_FALSE(view->addressBar().showsLocalSuggestions());
    EXPECT_FALSE(view->homeSearch().showsLocalSuggestions());
    openMenu();
    EXPECT_FALSE(showAndGrab(*view, QStringLiteral("browser-page-view-menu")).isNull());
}

TEST_F(BrowserPageViewTest, TheAddressFieldTakesTheKeyboardOncePerNewSerial) {
    build(Chrome::Card);
    view->contentArea()->setFocus();
    settle();
    session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    settle();
    EXPECT_TRUE(addressField()->hasFocus());

    // The same request again, after the keyboard went elsewhere, is not new.
    view->tabStrip()->setFocus();
    session->notices().show(QStringLiteral("已复制链接"));
    settle();
    EXPECT_FALSE(addressField()->hasFocus());

    session->requestFocus(BrowserFocusRequest::Target::AddressBar);
    settle();
    EXPECT_TRUE(addressField()->hasFocus());
}

}  // namespace
}  // namespace qiv::test
