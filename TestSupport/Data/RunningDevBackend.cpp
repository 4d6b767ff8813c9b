#include "TestSupport/Data/RunningDevBackend.h"

namespace qiv::test {

RunningDevBackend::RunningDevBackend(const Clock& clock, devbackend::BackendOptions options) {
    if (options.fixtures.empty()) options.fixtures = devbackend::DevBackend::defaultFixtures({});
    options.recordsRequests = true;
    auto records = records_;
    backend_ = std::make_unique<devbackend::DevBackend>(
        std::move(options), clock,
        [records](std::chrono::milliseconds delay) {
            std::lock_guard guard(records->lock);
            records->delays.push_back(delay);
        },
        [records](const std::string& line) {
            std::lock_guard guard(records->lock);
            records->log.push_back(line);
        });
}

std::vector<std::chrono::milliseconds> RunningDevBackend::delays() const {
    std::lock_guard guard(records_->lock);
    return records_->delays;
}

std::vector<std::string> RunningDevBackend::log() const {
    std::lock_guard guard(records_->lock);
    return records_->log;
}

std::string RunningDevBackend::joinedLog() const {
    std::string text;
    for (const auto& line : log()) text += line + "\n";
    return text;
}

}  // namespace qiv::test
