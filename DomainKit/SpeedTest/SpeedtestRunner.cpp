#include "DomainKit/SpeedTest/SpeedtestRunner.h"

#include "DomainKit/SpeedTest/SpeedtestExecutionError.h"

#include <cmath>

namespace qiv {
namespace {

// Speeds of one sample of a running transfer.
struct SpeedtestTransferReading {
    double average = 0;
    std::optional<double> instant;
};

// Reads one transfer to its end, handing the speeds of each sample to
// `report`, and gives the last sample. The stream is cancelled on every way
// out, so a transfer the run no longer reads stops.
QCoro::Task<SpeedtestTransferSample> readSpeedtestTransfer(SpeedtestTransferStream stream,
                                                           std::function<void(const SpeedtestTransferReading&)> report,
                                                           CancelToken token) {
    struct StopOnExit {
        SpeedtestTransferStream stream;
        ~StopOnExit() { stream.cancel(); }
    } stopOnExit{stream};

    std::optional<SpeedtestTransferSample> previous;
    while (auto sample = co_await stream.next(token)) {
        token.throwIfCancelled();
        // Byte counts never go down, and a time that is not a positive,
        // finite number is no reading.
        if (sample->transferredBytes < 0 || !(sample->elapsed > 0) || !std::isfinite(sample->elapsed) ||
            (previous && sample->transferredBytes < previous->transferredBytes)) {
            throw SpeedtestExecutionError();
        }
        const double micros = speedtestMicroseconds(sample->elapsed);
        const double intervalMicros = previous ? micros - speedtestMicroseconds(previous->elapsed) : micros;
        const std::int64_t intervalBytes =
            previous ? sample->transferredBytes - previous->transferredBytes : sample->transferredBytes;
        SpeedtestTransferReading reading;
        reading.average = sample->megabitsPerSecond();
        if (intervalMicros >= 1) reading.instant = static_cast<double>(intervalBytes) * 8.0 / intervalMicros;
        report(reading);
        previous = sample;
    }
    token.throwIfCancelled();
    if (!previous || previous->transferredBytes == 0) throw SpeedtestExecutionError();
    co_return *previous;
}

}  // namespace

QCoro::Task<std::optional<SpeedtestResult>> SpeedtestRunner::run(SpeedtestServerList list, ProgressHandler onProgress,
                                                                 CancelToken token) const {
    // Copied before the first suspension: the run does not rely on this
    // runner outliving it.
    const std::shared_ptr<SpeedtestTransport> transport = transport_;
    const auto report = [&onProgress](SpeedtestProgress progress) {
        if (onProgress) onProgress(progress);
    };

    token.throwIfCancelled();
    report(SpeedtestProgress{.stage = SpeedtestStage::Connecting});

    const std::optional<SpeedtestServer> chosen = co_await selector_.select(list.servers, token);
    token.throwIfCancelled();
    if (!chosen) co_return std::nullopt;
    const SpeedtestServer& server = *chosen;
    const std::string& name = server.name;

    std::optional<int> loss;
    if (server.offersLossTest()) {
        report(SpeedtestProgress{.stage = SpeedtestStage::Loss, .serverName = name});
        const std::optional<SpeedtestLossSample> sample =
            co_await transport->measureLoss(server, list.lossPackets, token);
        if (sample) loss = sample->lossPercent();
    }

    report(SpeedtestProgress{.stage = SpeedtestStage::Download, .serverName = name, .lossPercent = loss});
    const SpeedtestTransferSample downloaded = co_await readSpeedtestTransfer(
        transport->download(server, static_cast<double>(list.downloadSec), list.maxBytes, token),
        [&](const SpeedtestTransferReading& reading) {
            report(SpeedtestProgress{.stage = SpeedtestStage::Download,
                                     .serverName = name,
                                     .downloadMbps = reading.average,
                                     .lossPercent = loss,
                                     .instantMbps = reading.instant});
        },
        token);
    const double download = downloaded.megabitsPerSecond();

    // Compared before subtracting, so no budget, however odd, overflows.
    if (downloaded.transferredBytes >= list.maxBytes) {
        report(SpeedtestProgress{
            .stage = SpeedtestStage::Completed, .serverName = name, .downloadMbps = download, .lossPercent = loss});
        co_return SpeedtestResult{
            .serverId = server.id, .serverName = name, .downloadMbps = download, .lossPercent = loss};
    }
    const std::int64_t remaining = list.maxBytes - downloaded.transferredBytes;

    report(SpeedtestProgress{
        .stage = SpeedtestStage::Upload, .serverName = name, .downloadMbps = download, .lossPercent = loss});
    const SpeedtestTransferSample uploaded = co_await readSpeedtestTransfer(
        transport->upload(server, static_cast<double>(list.uploadSec), remaining, token),
        [&](const SpeedtestTransferReading& reading) {
            report(SpeedtestProgress{.stage = SpeedtestStage::Upload,
                                     .serverName = name,
                                     .downloadMbps = download,
                                     .uploadMbps = reading.average,
                                     .lossPercent = loss,
                                     .instantMbps = reading.instant});
        },
        token);
    const double upload = uploaded.megabitsPerSecond();

    report(SpeedtestProgress{.stage = SpeedtestStage::Completed,
                             .serverName = name,
                             .downloadMbps = download,
                             .uploadMbps = upload,
                             .lossPercent = loss});
    co_return SpeedtestResult{
        .serverId = server.id, .serverName = name, .downloadMbps = download, .uploadMbps = upload, .lossPercent = loss};
}

}  // namespace qiv
