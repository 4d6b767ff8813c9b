#pragma once

#include "AccountFeature/Session/AccountSession.h"
#include "CoreKit/QSettingsKeyValueStore.h"
#include "QivBrowser/App/Composition/AppContainer.h"
#include "QivBrowser/Engine/WebBrowserEngine.h"
#include "TestSupport/Data/RunningDevBackend.h"
#include "TestSupport/ManualClock.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunTask.h"
#include "TestSupport/SilentMemoryPressure.h"
#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace qiv::test {

// The system's approval of the tunnel program, as an installed program has it.
struct EngineContainerApproval final : TunnelProgramControlling {
    QCoro::Task<std::optional<std::vector<TunnelProgramRecord>>> queryRecords() override {
        co_return std::vector<TunnelProgramRecord>{{TunnelProgramVersion{"1", "0.1.0"}, true, false, false}};
    }
    QCoro::Task<TunnelProgramApproval> activate(std::function<void(TunnelProgramApproval)>, CancelToken) override {
        co_return TunnelProgramApproval::approved();
    }
};

// The whole container over the real web engine, as the program builds it:
// the development backend on 127.0.0.1, no memory pressure, the manual clock for the
// application's own waits (the engine keeps real time), the settings in a
// file, and every folder the browser may write (data, cache, config, the
// staging below the cache, the downloads) inside one temporary folder,
// named through the XDG variables before the engine starts.
class EngineContainerFixture : public ::testing::Test {
public:
    static constexpr std::array<const char*, 4> variables{"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "HOME"};

    EngineContainerFixture() {
        for (std::size_t i = 0; i < variables.size(); ++i) saved_[i] = qgetenv(variables[i]);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataFolder().string()));
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheFolder().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configFolder().string()));
        qputenv("HOME", QByteArray::fromStdString(homeFolder().string()));
        for (const auto& path : {dataFolder(), cacheFolder(), configFolder(), homeFolder(), downloadFolder()}) {
            std::filesystem::create_directories(path);
        }
    }
    ~EngineContainerFixture() override {
        if (container) runTask(container->stopBackgroundWork());
        container.reset();
        // Work that outlived its owner sleeps on the manual clock: waking it
        // lets it see its owner gone and end. The engine ends its profiles
        // on its own threads.
        for (int step = 0; step < 20; ++step) {
            clock.advance(std::chrono::seconds(5));
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QTest::qWait(200);
        for (std::size_t i = 0; i < variables.size(); ++i) qputenv(variables[i], saved_[i]);
    }

    std::filesystem::path dataFolder() const { return folder.path() / "data"; }
    std::filesystem::path cacheFolder() const { return folder.path() / "cache"; }
    std::filesystem::path configFolder() const { return folder.path() / "config"; }
    std::filesystem::path homeFolder() const { return folder.path() / "home"; }
    std::filesystem::path downloadFolder() const { return folder.path() / "下载"; }

    static std::string uniqueIdentifier() {
        static int count = 0;
        return "com.example.qiv.engine." + std::to_string(::getpid()) + "." + std::to_string(++count);
    }

    AppBundle bundle() const {
        AppBundle bundle;
        bundle.identifier = uniqueIdentifier();
        bundle.info[AppBundle::apiBaseURLKey] = QString::fromStdString(backend.baseURL() + "/");
        bundle.info[AppBundle::shortVersionKey] = QStringLiteral("1.2.3");
        return bundle;
    }

    // Builds the container over the engine `maker` gives (the program's by
    // default) and waits for the sign-in, whose requests then end before the
    // container goes.
    void build(AppContainer::BrowserEngineMaker maker = {}, UserNotificationPoster::Options notifications = {}) {
        AppServicesFactory::Options services{.clock = &clock, .sleeper = &clock};
        services.tunnelRunFolder = folder.path() / "run";
        services.programControl = &programControl;
        services.installPrefix = folder.path() / "prefix";
        if (!maker) maker = WebBrowserEngine::maker(clock, clock);
        settings = std::make_unique<QSettingsKeyValueStore>(
            QString::fromStdString((configFolder() / "qiv" / "settings.ini").string()));
        container =
            std::make_unique<AppContainer>(*settings, bundle(),
                                           AppContainer::Options{.services = services,
                                                                 .notifications = notifications,
                                                                 .browserEngine = maker,
                                                                 .memoryPressure = &SilentMemoryPressure::make});
        ASSERT_TRUE(spinUntil([&] { return container->session().isSignedIn(); }));
    }

    TemporaryFolder folder;
    ManualClock clock;
    RunningDevBackend backend{clock};
    EngineContainerApproval programControl;
    std::unique_ptr<QSettingsKeyValueStore> settings;
    std::unique_ptr<AppContainer> container;

private:
    std::array<QByteArray, 4> saved_;
};

}  // namespace qiv::test
