#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace qiv::test {

// A fresh folder under the system's temporary folder, removed with all it holds.
class TemporaryFolder {
public:
    // Who must be able to reach the folder: a test that hands it to another
    // user needs a base every user may pass, which a private TMPDIR is not.
    enum class Reach { Owner, EveryUser };

    explicit TemporaryFolder(Reach reach = Reach::Owner) {
        std::filesystem::path base = temporaryBase();
        if (reach == Reach::EveryUser && !everyUserMayPass(base)) base = "/tmp";
        std::string pattern = (base / "qiv-tunnel-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }

    // The system's temporary folder, unless its path is so long that the
    // sockets tests make a few folders down could not be listened on (a
    // local socket's address holds about a hundred bytes): then /tmp.
    static std::filesystem::path temporaryBase() {
        constexpr std::size_t longestBase = 40;
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        return error || base.string().size() > longestBase ? std::filesystem::path("/tmp") : base;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            // Give back any search bit a test took away, so removal can descend.
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool valid() const { return !path_.empty(); }

    // Whether a user who is neither owner nor in the group may pass every folder down to it.
    static bool everyUserMayPass(const std::filesystem::path& folder) {
        std::filesystem::path walked;
        for (const auto& part : std::filesystem::absolute(folder)) {
            walked /= part;
            struct stat info {};
            if (::stat(walked.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
        }
        return true;
    }

private:
    std::filesystem::path path_;
};

}  // namespace qiv::test
