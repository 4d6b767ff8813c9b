#include "LocalBackendHarness.h"

#include "DataKit/Repositories/ConfigRepositoryImpl.h"
#include "DataKit/Stores/ConfigCache.h"
#include "TestSupport/RunTask.h"

#include <QtCore/QTemporaryDir>

namespace qiv {
namespace {

using test::ReceivedRequest;
using test::runTask;
using test::ServerReply;
using Json = nlohmann::json;

// A refresh over the real transport lands in the snapshot file; the next
// launch starts from the file and asks conditionally with its entity tag.
struct ConfigLiveBackend : test::LocalBackendTest {};

TEST_F(ConfigLiveBackend, ConfigurationSnapshotSurvivesARelaunch) {
    QTemporaryDir temp;
    const std::filesystem::path folder = std::filesystem::path(temp.path().toStdString()) / "config";
    server.on("GET", "/app/v1/config", [&](const ReceivedRequest& request) {
        if (request.header("If-None-Match") == "\"e1\"") return ServerReply{304, {}, "", {}, {}, {}};
        const Json body{{"code", 0},
                        {"msg", "ok"},
                        {"data",
                         {{"etag", "e1"},
                          {"items", {{"telemetry.flush_interval_sec", 1}}},
                          {"refresh_interval_sec", 900},
                          {"server_time", "2024-01-01T00:00:00.000Z"}}}};
        return ServerReply{200, {}, body.dump(), {}, {}, {}};
    });

    AppConfig fetched;
    {
        ConfigCache cache(folder);
        ConfigRepositoryImpl repository{client, cache, [this] { return clock.now(); }};
        fetched = runTask(repository.refresh());
        EXPECT_EQ(fetched.etag, "e1");
        EXPECT_EQ(fetched.telemetryFlushIntervalSec(), 5) << "clamped";
        EXPECT_EQ(fetched.effectiveRefreshIntervalSec(), 900);
    }
    ConfigCache cache(folder);
    ConfigRepositoryImpl relaunched{client, cache, [this] { return clock.now(); }};
    EXPECT_EQ(runTask(relaunched.current()), fetched) << "started from the file";
    EXPECT_EQ(runTask(relaunched.refresh()), fetched) << "not modified";
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("If-None-Match"));
    EXPECT_EQ(requests[1].header("If-None-Match"), "\"e1\"");
}

}  // namespace
}  // namespace qiv
