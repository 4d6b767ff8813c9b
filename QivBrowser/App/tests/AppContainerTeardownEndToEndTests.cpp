#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/App/tests/ScriptedBrowserEngine.h"

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/InMemoryKeyValueStore.h"
#include "DevBackend/DevBackend.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace qiv::test {
namespace {

// The development backend's delay, turned into a hold the test releases: a
// request with a delay fault waits on the server's thread until then.
struct TeardownHeldRequests {
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    bool released = false;

    void hold() {
        std::unique_lock guard(lock);
        ++arrived;
        changed.wait(guard, [this] { return released; });
    }
    int arrivals() {
        std::lock_guard guard(lock);
        return arrived;
    }
    void release() {
        {
            std::lock_guard guard(lock);
            released = true;
        }
        changed.notify_all();
    }
};

struct TeardownApprovedProgram final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// The application may be torn down before the account start has its remote
// configuration. The refresh then fails as the data stack goes, after the
// account session that started it: the start must end there, not fall back to
// the held configuration through the session's destroyed use case (a
// use-after-free: the sanitizer build reports it, a run with MALLOC_PERTURB_
// set crashes on it).
TEST(AppContainerTeardownEndToEnd, GoesWhileTheStartsConfigurationRequestIsHeld) {
    ManualClock clock;
    TemporaryFolder folder;
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string()));
    auto held = std::make_shared<TeardownHeldRequests>();
    devbackend::BackendOptions options;
    options.fixtures = devbackend::DevBackend::defaultFixtures({});
    options.faults = {devbackend::Fault{"getConfig", devbackend::Fault::Kind::Delay, 1, std::nullopt}};
    devbackend::DevBackend backend(
        options, clock, [held](std::chrono::milliseconds) { held->hold(); }, [](const std::string&) {});
    // Released before the backend joins its threads, however the test ends.
    const struct Release {
        std::shared_ptr<TeardownHeldRequests> held;
        const QByteArray dataHome;
        ~Release() {
            held->release();
            qputenv("XDG_DATA_HOME", dataHome);
        }
    } release{held, savedDataHome};
    {
        InMemoryKeyValueStore settings;
        TeardownApprovedProgram programControl;
        AppBundle bundle;
        bundle.identifier = "com.example.qiv.teardown." + std::to_string(::getpid());
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        auto container =
            std::make_unique<AppContainer>(settings, bundle,
                                           AppContainer::Options{.services = services,
                                                                 .notifications = {},
                                                                 .browserEngine = scriptedBrowserEngine(),
                                                                 .memoryPressure = &test::SilentMemoryPressure::make});
        ASSERT_TRUE(spinUntil([&] { return held->arrivals() == 1; }));
        EXPECT_TRUE(std::holds_alternative<AccountSession::Starting>(container->session().state().phase));
        runTask(container->stopBackgroundWork());
        container.reset();
    }
    held->release();
    // Work that outlived the container sleeps on the manual clock: waking it lets it end.
    for (int step = 0; step < 20; ++step) {
        clock.advance(std::chrono::seconds(5));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(held->arrivals(), 1);
}

}  // namespace
}  // namespace qiv::test
