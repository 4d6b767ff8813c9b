#pragma once

#include "CoreKit/JSONCoding.h"
#include "DataKit/API/HTTPTransport.h"
#include "VPNRecordFixtures.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qiv::test {

// The few backend operations the data stack's tests drive, with just enough
// state to check what reached it. Transport-neutral: the scripted transport's
// handler and the local HTTP server both answer through answer(), so the tests
// can move to another backend by replacing this one class.
class DataStackTestBackend {
public:
    struct Answer {
        int status = 200;
        HTTPHeaders headers;
        std::string body;
    };

    explicit DataStackTestBackend(std::function<Date()> now) : now_(std::move(now)) {}

    Answer answer(const std::string& method, const std::string& path, const std::string& body,
                  const std::optional<std::string>& ifNoneMatch) {
        std::lock_guard guard(lock_);
        calls_.push_back(method + " " + path);
        using Json = nlohmann::json;
        if (method == "POST" && path == "/app/v1/auth/device") {
            ++deviceSignIns_;
            return ok({{"access_token", "A1"},
                       {"access_expires_at", JSONCoding::formatDate(now_() + std::chrono::hours(1))},
                       {"refresh_token", "R1"},
                       {"refresh_expires_at", JSONCoding::formatDate(now_() + std::chrono::hours(48))},
                       {"user",
                        {{"uid", "u1"},
                         {"email_bound", false},
                         {"status", "active"},
                         {"created_at", "2024-01-01T00:00:00.000Z"}}},
                       {"is_new_account", true}});
        }
        if (method == "GET" && path == "/app/v1/me") {
            return ok({{"uid", "u1"},
                       {"email_bound", false},
                       {"status", "active"},
                       {"created_at", "2024-01-01T00:00:00.000Z"}});
        }
        if (method == "GET" && path == "/app/v1/config") {
            if (ifNoneMatch == "\"c1\"") return Answer{304, {}, ""};
            Answer a = ok({{"etag", "c1"},
                           {"items", {{"telemetry.flush_interval_sec", 10}}},
                           {"refresh_interval_sec", 600},
                           {"server_time", JSONCoding::formatDate(now_())}});
            a.headers.push_back({"ETag", "\"c1\""});
            return a;
        }
        if (method == "GET" && path == "/app/v1/nodes") return ok(JSONCoding::parse(std::string(kNodeCatalogJSON)));
        if (method == "POST" && path == "/app/v1/tunnel/profile") {
            return ok(JSONCoding::parse(std::string(kTunnelProfileJSON)));
        }
        if (method == "POST" && path == "/app/v1/events") {
            const Json events = Json::parse(body)["events"];
            for (const auto& event : events) eventIds_.push_back(event["event_id"]);
            return ok({{"accepted", events.size()}, {"rejected", 0}});
        }
        if (path == "/app/v1/me/consents") {
            if (method == "POST") {
                const Json sent = Json::parse(body);
                for (const auto& item : sent["items"]) consents_.push_back(item);
            }
            return ok({{"items", consents_}});
        }
        if (method == "POST" && path == "/app/v1/auth/logout") {
            ++logouts_;
            return ok(nullptr);
        }
        return Answer{404, {}, "not found"};
    }

    std::vector<std::string> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }
    std::size_t count(const std::string& call) const {
        std::lock_guard guard(lock_);
        return static_cast<std::size_t>(std::count(calls_.begin(), calls_.end(), call));
    }
    std::vector<std::string> eventIds() const {
        std::lock_guard guard(lock_);
        return eventIds_;
    }
    nlohmann::json consents() const {
        std::lock_guard guard(lock_);
        return consents_;
    }
    int logouts() const {
        std::lock_guard guard(lock_);
        return logouts_;
    }

private:
    static Answer ok(nlohmann::json data) {
        nlohmann::json envelope = {{"code", 0}, {"msg", "ok"}, {"request_id", "req"}};
        if (!data.is_null()) envelope["data"] = std::move(data);
        return Answer{200, {{"Content-Type", "application/json"}}, envelope.dump()};
    }

    std::function<Date()> now_;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    std::vector<std::string> eventIds_;
    nlohmann::json consents_ = nlohmann::json::array();
    int deviceSignIns_ = 0;
    int logouts_ = 0;
};

}  // namespace qiv::test
