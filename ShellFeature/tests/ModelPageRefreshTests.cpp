#include "ShellFeature/Pages/ModelPageRefresh.h"

#include "TestSupport/ManualClock.h"
#include "TestSupport/Settle.h"

#include <QtCore/QEvent>
#include <QtCore/QObject>

#include <gtest/gtest.h>

#include <memory>

namespace qiv::test {
namespace {

using namespace std::chrono_literals;

// A model whose appearance takes a second of the manual clock.
class ModelPageRefreshTestModel : public QObject {
public:
    explicit ModelPageRefreshTestModel(ManualClock& clock) : clock(clock) {}

    ManualClock& clock;
    int appearances = 0;

    QCoro::Task<void> appear() {
        ++appearances;
        co_await clock.sleep(1s);
    }
};

// A page made only of the helper, counting its builds.
struct ModelPageRefreshTestPage {
    ModelPageRefreshTestModel& model;
    std::unique_ptr<QObject> object = std::make_unique<QObject>();
    int builds = 0;
    std::unique_ptr<ModelPageRefresh> refresh;

    explicit ModelPageRefreshTestPage(ModelPageRefreshTestModel& model) : model(model) {
        refresh = std::make_unique<ModelPageRefresh>(
            *object, model, [&model] { return model.appear(); }, [this] { ++builds; });
    }
    ~ModelPageRefreshTestPage() { destroy(); }
    void destroy() {
        refresh.reset();
        object.reset();
    }
};

TEST(ModelPageRefresh, ChangesOfOneTurnMakeOneRebuildOnTheNextTurn) {
    ManualClock clock;
    ModelPageRefreshTestModel model(clock);
    ModelPageRefreshTestPage page(model);
    for (int change = 0; change < 3; ++change) page.refresh->scheduleRebuild();
    EXPECT_EQ(page.builds, 0) << "never inside the turn that changed the model";
    EXPECT_TRUE(page.refresh->rebuildScheduled());
    settle();
    EXPECT_EQ(page.builds, 1);
    EXPECT_FALSE(page.refresh->rebuildScheduled());
    page.refresh->scheduleRebuild();
    settle();
    EXPECT_EQ(page.builds, 2) << "a later turn's change rebuilds again";
}

TEST(ModelPageRefresh, ABuildNowTakesTheScheduledRebuild) {
    ManualClock clock;
    ModelPageRefreshTestModel model(clock);
    ModelPageRefreshTestPage page(model);
    page.refresh->rebuildNow();
    EXPECT_EQ(page.builds, 0) << "nothing scheduled";
    page.refresh->scheduleRebuild();
    page.refresh->rebuildNow();
    EXPECT_EQ(page.builds, 1);
    page.refresh->scheduleRebuild();
    page.refresh->rebuild();
    EXPECT_EQ(page.builds, 2);
    settle();
    EXPECT_EQ(page.builds, 2) << "the scheduled turn finds nothing left to build";
}

TEST(ModelPageRefresh, APageGoneBuildsNothingAndStartsNoAppearance) {
    ManualClock clock;
    ModelPageRefreshTestModel model(clock);
    ModelPageRefreshTestPage page(model);
    page.refresh->scheduleRebuild();
    page.refresh->shown(QEvent(QEvent::Show));
    const int builds = page.builds;
    page.destroy();
    settle();
    EXPECT_EQ(page.builds, builds);
    EXPECT_EQ(model.appearances, 0);
}

TEST(ModelPageRefresh, EachShowingStartsTheAppearanceAndHidingCancelsIt) {
    ManualClock clock;
    ModelPageRefreshTestModel model(clock);
    ModelPageRefreshTestPage page(model);
    page.refresh->shown(QEvent(QEvent::Show));
    EXPECT_EQ(model.appearances, 0) << "started on the next turn";
    settle();
    EXPECT_EQ(model.appearances, 1);
    EXPECT_TRUE(page.refresh->isAppearing());
    page.refresh->hidden(QEvent(QEvent::Hide));
    EXPECT_FALSE(page.refresh->isAppearing());
    // Shown and hidden again within one turn: that showing starts nothing.
    page.refresh->shown(QEvent(QEvent::Show));
    page.refresh->hidden(QEvent(QEvent::Hide));
    settle();
    EXPECT_EQ(model.appearances, 1);
    page.refresh->shown(QEvent(QEvent::Show));
    settle();
    EXPECT_EQ(model.appearances, 2);
    EXPECT_TRUE(page.refresh->isAppearing());
    clock.advance(1s);
    settle();
    EXPECT_FALSE(page.refresh->isAppearing()) << "ended with the model's appearance";
}

TEST(ModelPageRefresh, OperationsOutliveThePageButNotTheModel) {
    ManualClock clock;
    auto model = std::make_unique<ModelPageRefreshTestModel>(clock);
    int started = 0;
    const auto operation = [&started]() -> QCoro::Task<void> {
        ++started;
        co_return;
    };
    ModelPageRefreshTestPage page(*model);
    page.refresh->run(operation);
    page.destroy();
    settle();
    EXPECT_EQ(started, 1) << "bound to the model, not the page";

    ModelPageRefreshTestPage second(*model);
    second.refresh->run(operation);
    second.destroy();
    model.reset();
    settle();
    EXPECT_EQ(started, 1) << "the model went first";
}

}  // namespace
}  // namespace qiv::test
