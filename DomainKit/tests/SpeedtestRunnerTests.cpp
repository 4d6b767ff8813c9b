#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"
#include "DomainKit/SpeedTest/SpeedtestRunner.h"

#include "SpeedtestFakes.h"
#include "VPNFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>

namespace qiv {

// Readable failure messages (found by argument-dependent lookup).
void PrintTo(const SpeedtestProgress& progress, std::ostream* os) {
    const auto put = [os](const char* label, const auto& value) {
        if (value) *os << " " << label << "=" << *value;
    };
    *os << "{stage " << static_cast<int>(progress.stage);
    put("server", progress.serverName);
    put("down", progress.downloadMbps);
    put("up", progress.uploadMbps);
    put("loss", progress.lossPercent);
    put("instant", progress.instantMbps);
    *os << "}";
}

namespace {

using namespace test;

const std::string kRunnerTestName = "服务器 s1";

// A report naming the test's server (none while connecting).
SpeedtestProgress runnerTestReport(SpeedtestStage stage, std::optional<double> down = std::nullopt,
                                   std::optional<double> up = std::nullopt, std::optional<int> loss = std::nullopt,
                                   std::optional<double> instant = std::nullopt) {
    return SpeedtestProgress{
        .stage = stage,
        .serverName = stage == SpeedtestStage::Connecting ? std::nullopt : std::optional(kRunnerTestName),
        .downloadMbps = down,
        .uploadMbps = up,
        .lossPercent = loss,
        .instantMbps = instant,
    };
}

struct SpeedtestRunnerFixture : ::testing::Test {
    ManualClock clock;
    std::shared_ptr<ScriptedSpeedtestPinger> pinger = std::make_shared<ScriptedSpeedtestPinger>(clock);
    std::shared_ptr<ScriptedSpeedtestTransport> transport = std::make_shared<ScriptedSpeedtestTransport>(clock);
    SpeedtestRunner runner{SpeedtestServerSelector(pinger), transport};
    std::vector<SpeedtestProgress> reports;

    SpeedtestServerList plan(std::int64_t maxBytes, bool offersLoss = true) {
        pinger->roundTrips["s1"] = 40ms;
        return SpeedtestServerList{.downloadSec = 8,
                                   .uploadSec = 6,
                                   .maxBytes = maxBytes,
                                   .lossPackets = 20,
                                   .expiresAt = clock.now() + std::chrono::minutes(5),
                                   .servers = {speedtestServer("s1", offersLoss)}};
    }

    std::shared_ptr<Started<std::optional<SpeedtestResult>>> run(SpeedtestServerList list, CancelToken token = {}) {
        return start(runner.run(
            std::move(list), [this](const SpeedtestProgress& progress) { reports.push_back(progress); },
            std::move(token)));
    }

    // Lets a whole run play out: pings, the loss test and both transfers.
    void playOut() { clock.advance(60s); }
};

const SpeedtestTransferScript kRunnerTestDownload{{{500ms, 625'000}, {1s, 2'500'000}}, nullptr};
const SpeedtestTransferScript kRunnerTestUpload{{{250ms, 125'000}, {1s, 1'250'000}}, nullptr};

TEST_F(SpeedtestRunnerFixture, ReportsEveryStepAndSampleInOrder) {
    struct Case {
        const char* name;
        bool offersLoss;
        std::optional<SpeedtestLossSample> loss;
        std::int64_t maxBytes;
        SpeedtestTransferScript download;
        SpeedtestTransferScript upload;
        std::vector<SpeedtestProgress> reports;
        SpeedtestResult result;
        std::vector<ScriptedSpeedtestTransport::Call> calls;
    };
    const double oneByte = 8.0 / 500'000.0;
    const Case cases[] = {
        {"no echo or key, no loss stage",
         false,
         SpeedtestLossSample{20, 0},
         10'000'000,
         kRunnerTestDownload,
         kRunnerTestUpload,
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Download),
          runnerTestReport(SpeedtestStage::Download, 10.0, {}, {}, 10.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, {}, 30.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0), runnerTestReport(SpeedtestStage::Upload, 20.0, 4.0, {}, 4.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0, 10.0, {}, 12.0),
          runnerTestReport(SpeedtestStage::Completed, 20.0, 10.0)},
         {"s1", kRunnerTestName, 20.0, 10.0, std::nullopt},
         {{"download", "s1", 8.0, 10'000'000}, {"upload", "s1", 6.0, 7'500'000}}},
        {"loss measured and carried to the end",
         true,
         SpeedtestLossSample{8, 7},
         10'000'000,
         kRunnerTestDownload,
         kRunnerTestUpload,
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Loss),
          runnerTestReport(SpeedtestStage::Download, {}, {}, 13),
          runnerTestReport(SpeedtestStage::Download, 10.0, {}, 13, 10.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, 13, 30.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0, {}, 13),
          runnerTestReport(SpeedtestStage::Upload, 20.0, 4.0, 13, 4.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0, 10.0, 13, 12.0),
          runnerTestReport(SpeedtestStage::Completed, 20.0, 10.0, 13)},
         {"s1", kRunnerTestName, 20.0, 10.0, 13},
         {{"loss", "s1", 0, 20}, {"download", "s1", 8.0, 10'000'000}, {"upload", "s1", 6.0, 7'500'000}}},
        {"loss test gives no sample",
         true,
         std::nullopt,
         2'500'000,
         kRunnerTestDownload,
         kRunnerTestUpload,
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Loss),
          runnerTestReport(SpeedtestStage::Download), runnerTestReport(SpeedtestStage::Download, 10.0, {}, {}, 10.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, {}, 30.0),
          runnerTestReport(SpeedtestStage::Completed, 20.0)},
         {"s1", kRunnerTestName, 20.0, std::nullopt, std::nullopt},
         {{"loss", "s1", 0, 20}, {"download", "s1", 8.0, 2'500'000}}},
        {"budget used up by the download: no upload",
         false,
         std::nullopt,
         2'500'000,
         kRunnerTestDownload,
         kRunnerTestUpload,
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Download),
          runnerTestReport(SpeedtestStage::Download, 10.0, {}, {}, 10.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, {}, 30.0),
          runnerTestReport(SpeedtestStage::Completed, 20.0)},
         {"s1", kRunnerTestName, 20.0, std::nullopt, std::nullopt},
         {{"download", "s1", 8.0, 2'500'000}}},
        {"one byte short: the upload gets that byte",
         false,
         std::nullopt,
         2'500'001,
         kRunnerTestDownload,
         {{{500ms, 1}}, nullptr},
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Download),
          runnerTestReport(SpeedtestStage::Download, 10.0, {}, {}, 10.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, {}, 30.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0),
          runnerTestReport(SpeedtestStage::Upload, 20.0, oneByte, {}, oneByte),
          runnerTestReport(SpeedtestStage::Completed, 20.0, oneByte)},
         {"s1", kRunnerTestName, 20.0, oneByte, std::nullopt},
         {{"download", "s1", 8.0, 2'500'001}, {"upload", "s1", 6.0, 1}}},
        {"equal elapsed: no instant speed, the average still reported",
         false,
         std::nullopt,
         2'500'000,
         {{{500ms, 625'000}, {500ms, 1'000'000}, {1s, 2'500'000}}, nullptr},
         kRunnerTestUpload,
         {runnerTestReport(SpeedtestStage::Connecting), runnerTestReport(SpeedtestStage::Download),
          runnerTestReport(SpeedtestStage::Download, 10.0, {}, {}, 10.0),
          runnerTestReport(SpeedtestStage::Download, 16.0),
          runnerTestReport(SpeedtestStage::Download, 20.0, {}, {}, 24.0),
          runnerTestReport(SpeedtestStage::Completed, 20.0)},
         {"s1", kRunnerTestName, 20.0, std::nullopt, std::nullopt},
         {{"download", "s1", 8.0, 2'500'000}}},
    };
    for (const Case& c : cases) {
        reports.clear();
        transport->calls.clear();
        transport->loss = c.loss;
        transport->downloadScript = c.download;
        transport->uploadScript = c.upload;
        auto started = run(plan(c.maxBytes, c.offersLoss));
        playOut();
        ASSERT_TRUE(started->done) << c.name;
        ASSERT_FALSE(started->error) << c.name;
        EXPECT_EQ(*started->value, c.result) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
        EXPECT_EQ(transport->calls, c.calls) << c.name;
        EXPECT_EQ(transport->runningTransfers, 0) << c.name;
    }
}

TEST_F(SpeedtestRunnerFixture, NoServerAnsweringEndsWithoutResultAfterConnecting) {
    auto list = plan(10'000'000);
    pinger->roundTrips["s1"] = std::nullopt;
    auto started = run(list);
    playOut();
    ASSERT_TRUE(started->done);
    ASSERT_FALSE(started->error);
    EXPECT_EQ(*started->value, std::nullopt);
    EXPECT_EQ(reports, std::vector{runnerTestReport(SpeedtestStage::Connecting)});
    EXPECT_TRUE(transport->calls.empty());
}

TEST_F(SpeedtestRunnerFixture, BadOrEmptyTransfersFailWithoutCompleting) {
    const auto isExecution = [](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const SpeedtestExecutionError&) {
            return true;
        } catch (...) {
            return false;
        }
    };
    const auto isReset = [](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what()) == "connection reset";
        } catch (...) {
            return false;
        }
    };
    const auto reset = std::make_exception_ptr(std::runtime_error("connection reset"));
    // A step this late is never reached: the failing run must stop the transfer.
    const SpeedtestTransferScript::Step never{1h, 99'000'000};
    struct Case {
        const char* name;
        SpeedtestTransferScript download;
        SpeedtestTransferScript upload;
        std::exception_ptr lossFailure;
        std::function<bool(const std::exception_ptr&)> expected;
        SpeedtestStage lastStage;
        std::size_t transfers;  // calls of download and upload
    };
    const Case cases[] = {
        {"falling bytes",
         {{{500ms, 1000}, {1s, 999}, never}, nullptr},
         kRunnerTestUpload,
         nullptr,
         isExecution,
         SpeedtestStage::Download,
         1},
        {"negative bytes",
         {{{500ms, -1}, never}, nullptr},
         kRunnerTestUpload,
         nullptr,
         isExecution,
         SpeedtestStage::Download,
         1},
        {"no time passed",
         {{{0ns, 100}, never}, nullptr},
         kRunnerTestUpload,
         nullptr,
         isExecution,
         SpeedtestStage::Download,
         1},
        {"empty download", {{}, nullptr}, kRunnerTestUpload, nullptr, isExecution, SpeedtestStage::Download, 1},
        {"download of no bytes",
         {{{500ms, 0}}, nullptr},
         kRunnerTestUpload,
         nullptr,
         isExecution,
         SpeedtestStage::Download,
         1},
        {"download ends with an error",
         {{{500ms, 1000}}, reset},
         kRunnerTestUpload,
         nullptr,
         isReset,
         SpeedtestStage::Download,
         1},
        {"empty upload", kRunnerTestDownload, {{}, nullptr}, nullptr, isExecution, SpeedtestStage::Upload, 2},
        {"upload ends with an error",
         kRunnerTestDownload,
         {{{250ms, 125'000}}, reset},
         nullptr,
         isReset,
         SpeedtestStage::Upload,
         2},
        {"loss test fails", kRunnerTestDownload, kRunnerTestUpload, reset, isReset, SpeedtestStage::Loss, 0},
    };
    for (const Case& c : cases) {
        reports.clear();
        transport->calls.clear();
        transport->loss = SpeedtestLossSample{20, 20};
        transport->lossFailure = c.lossFailure;
        transport->downloadScript = c.download;
        transport->uploadScript = c.upload;
        auto started = run(plan(10'000'000));
        playOut();
        ASSERT_TRUE(started->done) << c.name;
        ASSERT_TRUE(started->error) << c.name;
        EXPECT_TRUE(c.expected(started->error)) << c.name;
        ASSERT_FALSE(reports.empty()) << c.name;
        EXPECT_EQ(reports.back().stage, c.lastStage) << c.name;
        for (const SpeedtestProgress& report : reports) EXPECT_NE(report.stage, SpeedtestStage::Completed) << c.name;
        EXPECT_EQ(transport->calls.size(), c.transfers + 1) << c.name;  // after the loss test
        EXPECT_EQ(transport->runningTransfers, 0) << c.name;
        EXPECT_EQ(clock.pendingSleepers(), 0u) << c.name;
    }
}

TEST_F(SpeedtestRunnerFixture, CancellingDuringTheDownloadStopsTheRunAndTheTransfer) {
    CancelSource early;
    early.cancel();
    auto refused = run(plan(10'000'000), early.token());
    ASSERT_TRUE(refused->done);
    ASSERT_TRUE(refused->error);
    EXPECT_THROW(std::rethrow_exception(refused->error), CancelledError);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(pinger->pinged.empty());

    transport->loss = SpeedtestLossSample{20, 19};
    transport->downloadScript = {{{500ms, 625'000}, {1s, 2'500'000}, {2s, 5'000'000}}, nullptr};
    CancelSource cancel;
    auto started = run(plan(10'000'000), cancel.token());
    clock.advance(40ms + 1s + 500ms);  // ping, loss test, first sample
    ASSERT_FALSE(started->done);
    EXPECT_EQ(reports.back(), runnerTestReport(SpeedtestStage::Download, 10.0, {}, 5, 10.0));
    cancel.cancel();
    ASSERT_TRUE(started->done);
    ASSERT_TRUE(started->error);
    EXPECT_THROW(std::rethrow_exception(started->error), CancelledError);
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(transport->runningTransfers, 0);
    EXPECT_EQ(clock.pendingSleepers(), 0u);
    playOut();
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(transport->calls.size(), 2u);  // the loss test and the download
}

}  // namespace
}  // namespace qiv
