#include "TestSupport/Netns/CoreUserTools.h"

#include "TestSupport/Netns/HostTestSupport.h"
#include "TestSupport/TemporaryFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace qiv::test {

namespace fs = std::filesystem;

namespace {

class ToolFolder {
public:
    ToolFolder() {
        std::error_code error;
        fs::path base = fs::temp_directory_path(error);
        if (error || !TemporaryFolder::everyUserMayPass(base)) base = "/tmp";
        std::string pattern = (base / "qiv-core-tools-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the core tools");
        path_ = pattern;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    ~ToolFolder() {
        // A forked child that exits normally leaves the folder to its maker.
        if (::getpid() != maker_) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ToolFolder(const ToolFolder&) = delete;
    ToolFolder& operator=(const ToolFolder&) = delete;

    fs::path copy(const fs::path& program) {
        const std::lock_guard lock(mutex_);
        if (auto found = copies_.find(program); found != copies_.end()) return found->second;
        const fs::path target = path_ / program.filename();
        fs::copy_file(program, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        copies_.emplace(program, target);
        return target;
    }

private:
    pid_t maker_ = ::getpid();
    fs::path path_;
    std::mutex mutex_;
    std::map<fs::path, fs::path> copies_;
};

}  // namespace

fs::path coreUserToolPath(const std::string& name) {
    static ToolFolder folder;
    return folder.copy(toolPath(name));
}

}  // namespace qiv::test
