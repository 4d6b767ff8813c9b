// The keyboard in a window whose tabs come back from the last run.
#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>

#include <memory>
#include <vector>

namespace qiv::test {
namespace {

class WindowRestoredFocusTest : public BrowserWindowFixture {
public:
    std::unique_ptr<BrowserSession> session;
    std::unique_ptr<BrowserPageView> view;
};

// As the program starts: the window shows the start's empty page, then the
// stored tabs come back; keys typed as they do go where a person expects.
TEST_F(WindowRestoredFocusTest, AnEmptyNewTabPageInFrontAfterARestartTakesWhatIsTyped) {
    struct Case {
        const char* name;
        std::vector<BrowserTab> stored;
        const char* active;
    };
    const Case cases[] = {
        {"blank-in-front-of-pages", {web("A", "https://a.example/", "A"), blank("B")}, "B"},
        {"only-a-blank-tab", {blank("B")}, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        session = make();
        session->setVisible(true);
        runTask(stored.writeNormalTabs(BrowserTabGroup(BrowserScope::Normal, c.stored, c.active)));
        view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock},
                                                 BrowserPageView::Chrome::Card);
        view->resize(1100, 720);
        showActive(*view);
        settle();

        runTask(session->restore());
        settle();
        ASSERT_EQ(session->group().tabs().size(), c.stored.size());
        showAndGrab(*view, QStringLiteral("browser-restored-") + QLatin1String(c.name) + QStringLiteral("-shown"));
        for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) QTest::keyClick(view->windowHandle(), key);
        settle();
        showAndGrab(*view, QStringLiteral("browser-restored-") + QLatin1String(c.name) + QStringLiteral("-typed"));

        // The search box on screen: the landing page's, or the new-tab page's in the content area.
        auto* page =
            session->showsHomePage() ? view->landingPage() : qobject_cast<NewTabContent*>(view->contentArea()->shown());
        ASSERT_NE(page, nullptr);
        BrowserTextField* field = page->searchBox()->field();
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QStringLiteral("abc"));
        EXPECT_EQ(view->homeSearch().state().text, QStringLiteral("abc"));
    }
    view.reset();
}

// A page's view that keeps what is typed into it.
class TypedInto : public QWidget {
public:
    TypedInto() { setFocusPolicy(Qt::StrongFocus); }
    QString typed;

protected:
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// The window comes back to a web page while the start page's box has the
// keyboard: the box goes with the start page and gets none of the keys typed
// from then on; the page takes the keyboard once its view shows.
TEST_F(WindowRestoredFocusTest, AWebPageInFrontAfterARestartTakesWhatIsTypedAndTheHiddenBoxNothing) {
    std::vector<std::unique_ptr<TypedInto>> pages;
    factory.onMake = [&pages](ScriptedBrowserWebPage& page) {
        pages.push_back(std::make_unique<TypedInto>());
        page.shownView = pages.back().get();
    };
    session = make();
    session->setVisible(true);
    runTask(stored.writeNormalTabs(
        BrowserTabGroup(BrowserScope::Normal, {blank("B"), web("A", "https://a.example/", "A")}, "A")));
    view = std::make_unique<BrowserPageView>(BrowserPageView::Dependencies{*session, clock, clock},
                                             BrowserPageView::Chrome::Card);
    view->resize(1100, 720);
    showActive(*view);
    BrowserTextField* box = view->landingPage()->searchBox()->field();
    box->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), box);

    runTask(session->restore());
    ASSERT_FALSE(session->showsHomePage());
    // Typed before anything else has run, then once everything has.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) QTest::keyClick(view->windowHandle(), key);
    settle();
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_E, Qt::Key_F}) QTest::keyClick(view->windowHandle(), key);
    settle();
    showAndGrab(*view, QStringLiteral("browser-restored-web-page-typed"));

    EXPECT_FALSE(box->isVisible());
    EXPECT_NE(QApplication::focusWidget(), box);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(view->homeSearch().state().text, QString());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), pages.front().get());
    // The keys typed before its view took the keyboard may have gone to no field.
    EXPECT_TRUE(pages.front()->typed.endsWith(QStringLiteral("def"))) << pages.front()->typed.toStdString();
    view.reset();
}

}  // namespace
}  // namespace qiv::test
