#include "LocalBackendHarness.h"

#include "DataKit/Repositories/ConfigRepositoryImpl.h"
#include "DataKit/Stores/ConfigCache.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QTemporaryDir>

namespace qiv {
namespace {

using test::runTask;

// A refresh over the real transport against the development backend lands in
// the snapshot file; the next launch starts from the file and asks
// conditionally with its entity tag, and the backend answers not modified.
struct ConfigLiveBackend : test::DevBackendTest {};

TEST_F(ConfigLiveBackend, ConfigurationSnapshotSurvivesARelaunch) {
    QTemporaryDir temp;
    const std::filesystem::path folder = std::filesystem::path(temp.path().toStdString()) / "config";

    AppConfig fetched;
    {
        ConfigCache cache(folder);
        ConfigRepositoryImpl repository{client, cache, [this] { return clock.now(); }};
        fetched = runTask(repository.refresh());
        ASSERT_TRUE(fetched.etag);
        EXPECT_EQ(fetched.telemetryFlushIntervalSec(), 60);
        EXPECT_EQ(fetched.effectiveRefreshIntervalSec(), 3600);
        EXPECT_EQ(fetched.items.at("browser.home_url"), ConfigValue::fromString("https://www.qiv.example/home"));
    }
    ConfigCache cache(folder);
    ConfigRepositoryImpl relaunched{client, cache, [this] { return clock.now(); }};
    EXPECT_EQ(runTask(relaunched.current()), fetched) << "started from the file";
    EXPECT_EQ(runTask(relaunched.refresh()), fetched) << "not modified";
    const auto requests = backend->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("If-None-Match"));
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"" + fetched.etag.value_or("") + "\"");
    EXPECT_EQ(backend.joinedLog(), "");
}

}  // namespace
}  // namespace qiv
