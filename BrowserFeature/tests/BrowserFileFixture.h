#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qiv::test {

// One fresh browser folder per test, with the few file states the stores must
// tell apart. Tests run as root, so a file that exists but cannot be read is
// a folder of the file's name, never a permission bit.
class BrowserFileFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.valid()); }

    std::filesystem::path dir() const { return folder_.path() / "Browser"; }
    std::filesystem::path file(const std::string& name) const { return dir() / name; }

    void put(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(dir());
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    void makeUnreadable(const std::string& name) const {
        std::filesystem::create_directories(file(name) / "inside");
    }
    std::string contents(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Names beside the file that start with "<stem>.corrupt-".
    std::vector<std::string> keptAside(const std::string& stem) const {
        std::vector<std::string> names;
        std::error_code ignored;
        if (!std::filesystem::is_directory(dir(), ignored)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(stem + ".corrupt-", 0) == 0) names.push_back(name);
        }
        return names;
    }

private:
    TemporaryFolder folder_;
};

}  // namespace qiv::test
