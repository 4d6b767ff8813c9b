#pragma once

#include "DevBackend/DevBackend.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qiv::test {

// One development backend in this process on a free port of 127.0.0.1, seeded
// from its own fixtures, for one test; it keeps every request it read. A delay fault is recorded instead of
// waited (tests never wait real time), and its log lines are kept for checks
// instead of going to stderr.
class RunningDevBackend {
public:
    explicit RunningDevBackend(const Clock& clock, devbackend::BackendOptions options = {});

    devbackend::DevBackend& backend() { return *backend_; }
    devbackend::DevBackend* operator->() { return backend_.get(); }
    std::string baseURL() const { return backend_->baseURL(); }

    std::vector<std::chrono::milliseconds> delays() const;
    std::vector<std::string> log() const;
    // The log as one text, for "never logged" checks.
    std::string joinedLog() const;

private:
    struct Records {
        std::mutex lock;
        std::vector<std::chrono::milliseconds> delays;
        std::vector<std::string> log;
    };
    std::shared_ptr<Records> records_ = std::make_shared<Records>();
    std::unique_ptr<devbackend::DevBackend> backend_;
};

}  // namespace qiv::test
