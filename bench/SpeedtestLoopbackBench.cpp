// The speed test's HTTP transport on loopback: how many bytes a second one
// download and one upload move through its own network manager (counting and
// dropping each piece, a fresh zero body per upload request), against a local
// server that makes the bytes as it writes them. The ceiling the transport
// itself puts on what a test can show.

#include "DevBackend/HTTPServer/LocalHTTPServer.h"
#include "TestSupport/RunTask.h"
#include "VPNSystem/SpeedTest/HTTPSpeedtestTransport.h"
#include "VPNSystem/SpeedTest/UDPSocketDatagramOpener.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrlQuery>

#include <benchmark/benchmark.h>

namespace {

using namespace qiv;
using namespace std::chrono_literals;

constexpr std::int64_t downloadBudget = 256LL << 20;
constexpr std::int64_t uploadBudget = 64LL << 20;

struct LoopbackSpeedtest {
    SystemClock clock;
    TimerSleeper sleeper;
    LocalHTTPServer server{LocalHTTPServer::Options{.maxBodySize = 8 << 20}};
    std::shared_ptr<HTTPSpeedtestTransport> transport = make(HTTPSpeedtestTransport::Limits().requestBytes);
    // The same with another request size, to tell the cost of a request from that of a byte.
    std::shared_ptr<HTTPSpeedtestTransport> make(std::int64_t requestBytes) {
        return std::make_shared<HTTPSpeedtestTransport>(std::make_shared<UDPSocketDatagramOpener>(sleeper, 3s), clock,
                                                        sleeper,
                                                        HTTPSpeedtestTransport::Limits{.requestBytes = requestBytes});
    }
    SpeedtestServer target;

    LoopbackSpeedtest() {
        server.setRecordsRequests(false);
        server.on("GET", "/download", [](const ReceivedRequest& request) {
            ServerReply reply;
            const auto bytes =
                QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QStringLiteral("bytes")).toULongLong();
            reply.stream = StreamedBody{
                bytes, [](std::uint64_t, char* piece, std::size_t size) { std::fill_n(piece, size, '\x5a'); }};
            return reply;
        });
        server.on("POST", "/upload", [](const ReceivedRequest& request) {
            ServerReply reply;
            reply.body = "{\"received_bytes\":" + std::to_string(request.body.size()) + "}";
            return reply;
        });
        target.id = "bench";
        target.name = "loopback";
        target.downloadURL = server.url("/download");
        target.uploadURL = server.url("/upload");
        target.pingURL = server.url("/ping");
        target.token = "st1.bench..0.AAAAAAAAAAAAAAAAAAAAAA.x";
    }

    // Bytes moved by one whole transfer.
    std::int64_t run(SpeedtestTransferStream stream) {
        return test::runTask(
            [](SpeedtestTransferStream s) -> QCoro::Task<std::int64_t> {
                std::int64_t moved = 0;
                while (auto sample = co_await s.next()) moved = sample->transferredBytes;
                co_return moved;
            }(std::move(stream)),
            std::chrono::minutes(5));
    }
};

LoopbackSpeedtest& loopback() {
    static LoopbackSpeedtest instance;
    return instance;
}

void SpeedtestDownloadLoopback(benchmark::State& state) {
    std::int64_t moved = 0;
    for (auto _ : state)
        moved += loopback().run(loopback().transport->download(loopback().target, 600, downloadBudget));
    state.SetBytesProcessed(moved);
}
// Repeated: one run's figure moves by a quarter with what else the machine does; the median holds.
BENCHMARK(SpeedtestDownloadLoopback)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Argument: the request size; the application's is 256 KiB.
void SpeedtestUploadLoopback(benchmark::State& state) {
    const auto transport = loopback().make(state.range(0));
    std::int64_t moved = 0;
    for (auto _ : state) moved += loopback().run(transport->upload(loopback().target, 600, uploadBudget));
    state.SetBytesProcessed(moved);
}
BENCHMARK(SpeedtestUploadLoopback)
    ->Arg(256 << 10)
    ->Arg(4 << 20)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
