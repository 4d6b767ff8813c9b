#include "VPNFeature/Model/VPNPageVisibility.h"
#include "VPNFeature/tests/FakePageWindow.h"
#include "VPNFeature/tests/VPNModelFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace qiv::test {
namespace {

struct Counted {
    VPNPageVisibility visibility;
    int calls = 0;
    Counted() {
        visibility.onBecameVisible = [this] { ++calls; };
    }
};

TEST(VPNPageVisibility, OnScreenNeedsThePageShownAndAVisibleWindowThatIsNotMinimised) {
    struct Case {
        const char* name;
        bool shown;
        bool hasWindow;
        bool visible;
        bool minimized;
        bool onScreen;
    } cases[] = {
        {"shown in a visible window", true, true, true, false, true},
        {"not shown", false, true, true, false, false},
        {"no window", true, false, true, false, false},
        {"hidden window", true, true, false, false, false},
        {"minimised window", true, true, true, true, false},
    };
    for (const Case& c : cases) {
        FakePageWindow window;
        window.visible = c.visible;
        window.minimized = c.minimized;
        VPNPageVisibility visibility;
        visibility.setShown(c.shown);
        if (c.hasWindow) visibility.setWindow(&window);
        EXPECT_EQ(visibility.isOnScreen(), c.onScreen) << c.name;
    }
}

TEST(VPNPageVisibility, AWindowThatGoesAwayReadsAsNone) {
    VPNPageVisibility visibility;
    visibility.setShown(true);
    auto window = std::make_unique<FakePageWindow>();
    visibility.setWindow(window.get());
    EXPECT_TRUE(visibility.isOnScreen());
    window.reset();
    EXPECT_EQ(visibility.window(), nullptr);
    EXPECT_FALSE(visibility.isOnScreen());
}

TEST(VPNPageVisibility, ObservesOnlyTheCurrentWindowAndTheSameWindowTwiceOnce) {
    Counted c;
    c.visibility.setShown(true);
    FakePageWindow first;
    FakePageWindow second;
    c.visibility.setWindow(&first);
    EXPECT_EQ(c.calls, 1);  // a new visible window while shown
    c.visibility.setWindow(&first);
    EXPECT_EQ(c.calls, 1);
    first.sendEvent();
    EXPECT_EQ(c.calls, 2);  // one observation, not two

    c.visibility.setWindow(&second);
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(c.visibility.observedWindow(), &second);
    first.sendEvent();
    EXPECT_EQ(c.calls, 3);  // the old window is no longer observed
    second.sendEvent();
    EXPECT_EQ(c.calls, 4);

    c.visibility.setWindow(nullptr);
    EXPECT_FALSE(c.visibility.isObserving());
    second.sendEvent();
    EXPECT_EQ(c.calls, 4);
    c.visibility.setWindow(nullptr);
    EXPECT_EQ(c.calls, 4);
}

TEST(VPNPageVisibility, AWindowEventCallsOnlyWhileThePageIsShownAndTheWindowOnScreen) {
    Counted c;
    FakePageWindow window;
    window.minimized = true;
    c.visibility.setShown(true);
    c.visibility.setWindow(&window);
    EXPECT_EQ(c.calls, 0);  // set while minimised
    window.sendEvent();
    EXPECT_EQ(c.calls, 0);
    window.minimized = false;  // restored
    window.sendEvent();
    EXPECT_EQ(c.calls, 1);

    c.visibility.setShown(false);
    window.sendEvent();
    EXPECT_EQ(c.calls, 1);
    c.visibility.setShown(true);
    window.visible = false;
    window.sendEvent();
    EXPECT_EQ(c.calls, 1);
}

// The model's side: a held-back prompt comes out when the page's window comes
// back into view, and the page-in-view question can answer from the page.
class VPNPageVisibilityModel : public VPNModelFixture {};

TEST_F(VPNPageVisibilityModel, AHeldBackPromptIsPresentedWhenThePagesWindowComesBack) {
    build();
    FakePageWindow window;
    window.minimized = true;
    model->connection().pageVisibilityChanged(true);
    model->connection().pageVisibility().setWindow(&window);
    model->connection().deferPrompt(VPNPrompt::connectionInvalid(), false);
    EXPECT_EQ(state().prompt, std::nullopt);
    window.minimized = false;
    window.sendEvent();
    EXPECT_EQ(state().prompt, VPNPrompt::connectionInvalid());
    EXPECT_EQ(model->connection().deferredPrompt(), std::nullopt);
}

TEST_F(VPNPageVisibilityModel, PageShownSetsTheVisibilityAndThePageInViewAnswersFromIt) {
    build();
    EXPECT_TRUE(model->connection().isVPNPageInView());  // alone, the model counts the page as seen
    model->connection().answerPageInViewFromVisibility();
    FakePageWindow window;
    model->connection().pageVisibility().setWindow(&window);
    EXPECT_FALSE(model->connection().isVPNPageInView());
    model->connection().pageVisibilityChanged(true);
    EXPECT_TRUE(model->connection().pageVisibility().isShown());
    EXPECT_TRUE(model->connection().isVPNPageInView());
    window.minimized = true;
    EXPECT_FALSE(model->connection().isVPNPageInView());
    window.minimized = false;
    model->connection().pageVisibilityChanged(false);
    EXPECT_FALSE(model->connection().isVPNPageInView());
}

TEST_F(VPNPageVisibilityModel, TheCallbackDoesNothingOnceTheModelIsGone) {
    build();
    auto callback = model->connection().pageVisibility().onBecameVisible;
    model.reset();
    callback();  // no crash, no model touched
    SUCCEED();
}

}  // namespace
}  // namespace qiv::test
