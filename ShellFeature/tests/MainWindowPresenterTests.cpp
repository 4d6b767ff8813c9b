#include "ShellFeature/Presenter/MainWindowPresenter.h"

#include <gtest/gtest.h>

namespace qiv {
namespace {

class MainWindowPresenterTest : public ::testing::Test {
protected:
    bool visible = false;
    int opened = 0;
    int activated = 0;
    MainWindowPresenter presenter{[this] { return visible; }, [this] { ++activated; }};

    std::function<void()> opener() {
        return [this] {
            ++opened;
            visible = true;
        };
    }
};

TEST_F(MainWindowPresenterTest, ShowWithoutAnOpenerDoesNothing) {
    EXPECT_FALSE(presenter.canOpen());
    EXPECT_FALSE(presenter.show());
    EXPECT_EQ(activated, 0);
    presenter.registerOpener(opener());
    EXPECT_TRUE(presenter.show());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
}

TEST_F(MainWindowPresenterTest, ALaunchCheckBeforeTheOpenerRunsOnceAtTheFirstRegistration) {
    presenter.checkAtLaunch();
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(presenter.openedAtLaunch());

    presenter.registerOpener(opener());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(presenter.openedAtLaunch());

    // A second registration only replaces the opener.
    visible = false;
    int secondOpener = 0;
    presenter.registerOpener([&] { ++secondOpener; });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(secondOpener, 0);
    presenter.show();
    EXPECT_EQ(secondOpener, 1);
}

TEST_F(MainWindowPresenterTest, LaunchCheck) {
    const struct {
        bool registeredFirst;
        bool visible;
        int opened;
        bool openedAtLaunch;
    } cases[] = {
        {true, false, 1, true},
        {true, true, 0, false},
        {false, false, 1, true},
        {false, true, 0, false},
    };
    for (const auto& c : cases) {
        bool shown = c.visible;
        int opens = 0;
        int activations = 0;
        MainWindowPresenter local([&] { return shown; }, [&] { ++activations; });
        const auto open = [&] {
            ++opens;
            shown = true;
        };
        if (c.registeredFirst) local.registerOpener(open);
        local.checkAtLaunch();
        if (!c.registeredFirst) local.registerOpener(open);
        EXPECT_EQ(opens, c.opened) << c.registeredFirst << c.visible;
        EXPECT_EQ(activations, c.opened) << c.registeredFirst << c.visible;
        EXPECT_EQ(local.openedAtLaunch(), c.openedAtLaunch) << c.registeredFirst << c.visible;
    }
}

TEST_F(MainWindowPresenterTest, ReopenBringsTheMainWindowBackUnlessItIsVisible) {
    // No opener yet: left to the default handling.
    EXPECT_TRUE(presenter.handleReopen());
    presenter.registerOpener(opener());

    // Only another window of ours is on screen (the incognito window, say).
    EXPECT_FALSE(presenter.handleReopen());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);

    EXPECT_TRUE(presenter.handleReopen());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(activated, 1);
}

}  // namespace
}  // namespace qiv
