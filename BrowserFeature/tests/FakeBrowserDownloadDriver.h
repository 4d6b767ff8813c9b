#pragma once

#include "BrowserFeature/Downloads/BrowserDownloadDriving.h"

#include <string>
#include <vector>

namespace qiv::test {

// Records every command as one line ("pause a", "restart a https://x/ /d/f
// normal"); resume answers `resumes`.
class FakeBrowserDownloadDriver final : public BrowserDownloadDriving {
public:
    bool resumes = false;
    std::vector<std::string> calls;

    void preparePublicResource(const std::string& id, const std::optional<std::string>& kind) override {
        calls.push_back("prepare " + id + " " + kind.value_or("-"));
    }
    void pause(const std::string& id) override { calls.push_back("pause " + id); }
    bool resume(const std::string& id) override {
        calls.push_back("resume " + id);
        return resumes;
    }
    void cancel(const std::string& id) override { calls.push_back("cancel " + id); }
    void discardResumeData(const std::string& id) override { calls.push_back("discard " + id); }
    void restart(const std::string& id, const QUrl& url, const QUrl& destination, BrowserScope scope) override {
        calls.push_back("restart " + id + " " + url.toString().toStdString() + " " +
                        destination.toLocalFile().toStdString() + " " + std::string(toWire(scope)));
    }
};

}  // namespace qiv::test
