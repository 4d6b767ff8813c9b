#include "CoreKit/Desktop/KernelMemoryPressureSource.h"

#include "CoreKit/Log.h"

#include <QtCore/QSocketNotifier>
#include <QtCore/QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qiv {

namespace {

using namespace std::chrono_literals;

constexpr const char* systemPressureFile = "/proc/pressure/memory";

QByteArray readWhole(const char* path) {
    // Files under /proc report no size: read to the end.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(text);
}

// Mount points escape blanks and backslashes as \ooo.
std::string unescapeMountField(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// The kernel takes one trigger per open file. It reads the text up to the
// NUL, which is written with it (without it the last digit is lost).
int openTrigger(const std::filesystem::path& file, const std::string& text, int& error) {
    const int fd = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::write(fd, text.c_str(), text.size() + 1) < 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct KernelMemoryPressureSource::Watch {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    explicit Watch(int descriptor) : fd(descriptor) {}
    ~Watch() {
        notifier.reset();
        if (fd >= 0) ::close(fd);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

std::string KernelMemoryPressureSource::Trigger::text() const {
    return kind + " " + std::to_string(stall.count()) + " " + std::to_string(window.count());
}

std::vector<KernelMemoryPressureSource::Trigger> KernelMemoryPressureSource::defaultTriggers() {
    return {
        Trigger{Level::Warning, "some", 150ms, 2s},
        Trigger{Level::Critical, "full", 100ms, 2s},
    };
}

std::optional<std::string> KernelMemoryPressureSource::cgroupPath(const QByteArray& procSelfCgroup) {
    std::istringstream lines(procSelfCgroup.toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        // The unified hierarchy's line has id 0 and no controllers.
        if (line.rfind("0::", 0) != 0) continue;
        std::string path = line.substr(3);
        if (path.empty() || path.front() != '/') return std::nullopt;
        return path;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> KernelMemoryPressureSource::cgroupMount(const QByteArray& mountInfo) {
    std::istringstream lines(mountInfo.toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        // "id parent major:minor root mount-point options [optional...] - type source super-options"
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        const auto separator = std::find(words.begin(), words.end(), "-");
        if (separator == words.end() || std::distance(words.begin(), separator) < 6) continue;
        if (std::next(separator) == words.end() || *std::next(separator) != "cgroup2") continue;
        return std::filesystem::path(unescapeMountField(words[4]));
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> KernelMemoryPressureSource::candidateFiles(const QByteArray& procSelfCgroup,
                                                                              const QByteArray& mountInfo) {
    std::vector<std::filesystem::path> files;
    const auto path = cgroupPath(procSelfCgroup);
    const auto mount = cgroupMount(mountInfo);
    if (path && mount) files.push_back(*mount / std::filesystem::path(*path).relative_path() / "memory.pressure");
    files.emplace_back(systemPressureFile);
    return files;
}

KernelMemoryPressureSource::KernelMemoryPressureSource()
    : KernelMemoryPressureSource(
          candidateFiles(readWhole("/proc/self/cgroup"), readWhole("/proc/self/mountinfo")), defaultTriggers()) {}

KernelMemoryPressureSource::KernelMemoryPressureSource(std::vector<std::filesystem::path> files,
                                                       std::vector<Trigger> triggers)
    : files_(std::move(files)), triggers_(std::move(triggers)) {}

KernelMemoryPressureSource::~KernelMemoryPressureSource() = default;

void KernelMemoryPressureSource::start(Handler handler) {
    if (started_) return;
    started_ = true;
    handler_ = std::move(handler);
    QStringList refusals;
    for (const auto& file : files_) {
        std::vector<std::unique_ptr<Watch>> opened;
        int error = 0;
        for (const auto& trigger : triggers_) {
            const int fd = openTrigger(file, trigger.text(), error);
            if (fd < 0) break;
            opened.push_back(std::make_unique<Watch>(fd));
        }
        if (opened.size() != triggers_.size()) {
            refusals << QStringLiteral("%1（%2）").arg(QString::fromStdString(file.string()),
                                                      QString::fromLocal8Bit(std::strerror(error)));
            continue;
        }
        for (std::size_t i = 0; i < opened.size(); ++i) {
            auto& watch = *opened[i];
            watch.notifier = std::make_unique<QSocketNotifier>(watch.fd, QSocketNotifier::Exception);
            const Level level = triggers_[i].level;
            QObject::connect(watch.notifier.get(), &QSocketNotifier::activated, [this, level] {
                if (handler_) handler_(level);
            });
        }
        watches_ = std::move(opened);
        watched_ = file;
        qCInfo(Log::app()).noquote() << QStringLiteral("内存压力：监视 %1").arg(QString::fromStdString(file.string()));
        return;
    }
    qCWarning(Log::app()).noquote() << QStringLiteral("无法监视内存压力，内存紧张时不会释放网页：%1")
                                           .arg(refusals.join(QStringLiteral("；")));
}

}  // namespace qiv
