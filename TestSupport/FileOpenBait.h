#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <QtCore/QString>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <fstream>

namespace qiv::test {

// A small picture file that reports whether anybody opened it since the bait
// was laid (inotify, read without waiting). Text from outside that names it in
// markup ("<img src=...>") must leave it unopened when shown as plain text.
class FileOpenBait {
public:
    FileOpenBait() {
        path_ = folder_.path() / "bait.png";
        // A 1x1 PNG: a renderer that follows the markup really loads it.
        static constexpr unsigned char png[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
            0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
            0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0) ::inotify_add_watch(watch_, path_.c_str(), IN_OPEN);
    }
    ~FileOpenBait() {
        if (watch_ >= 0) ::close(watch_);
    }
    FileOpenBait(const FileOpenBait&) = delete;
    FileOpenBait& operator=(const FileOpenBait&) = delete;

    bool valid() const { return watch_ >= 0; }
    QString path() const { return QString::fromStdString(path_.string()); }
    // `<img src="path">`.
    QString markup() const { return QStringLiteral("<img src=\"%1\">").arg(path()); }

    // Whether the file was opened since the bait was laid.
    bool opened() {
        std::array<char, 4096> events{};
        while (::read(watch_, events.data(), events.size()) > 0) opened_ = true;
        return opened_;
    }

private:
    TemporaryFolder folder_;
    std::filesystem::path path_;
    int watch_ = -1;
    bool opened_ = false;
};

}  // namespace qiv::test
