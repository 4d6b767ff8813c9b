// The keyboard in a window whose tabs come back from the last run.
#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Views/Pages/NewTabContent.h"
#include "BrowserFeature/Views/Toolbar/BrowserTextField.h"
#include "BrowserFeature/Views/Window/BrowserContentArea.h"
#include "BrowserFeature/Views/Window/BrowserPageView.h"
#include "BrowserFeature/Views/tests/BrowserWindowFixture.h"
#include "TestSupport/Gui/Screenshot.h"

#include <QtGui/QWindow>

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

}  // namespace
}  // namespace qiv::test
