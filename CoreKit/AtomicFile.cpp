#include "CoreKit/AtomicFile.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace qiv::AtomicFile {

namespace {

[[noreturn]] void fail(const std::string& what, const QString& reason) {
    throw std::runtime_error(what + ": " + reason.toStdString());
}

}  // namespace

void write(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms permissions) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) throw std::runtime_error("cannot create folder: " + error.message());
        if (!std::filesystem::is_directory(folder, error)) throw std::runtime_error("not a folder");
    }

    QSaveFile file(QString::fromStdString(path.string()));
    // Never write in place: without a rename the old file must stay intact.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) fail("cannot open temporary file", file.errorString());
    // The permissions belong to the temporary file, so the file never exists with wider ones.
    if (::fchmod(file.handle(), static_cast<mode_t>(permissions)) != 0) {
        file.cancelWriting();
        throw std::runtime_error("cannot set permissions: " + std::generic_category().message(errno));
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail("cannot write", reason);
    }
    if (::fsync(file.handle()) != 0) {
        const int code = errno;
        file.cancelWriting();
        throw std::runtime_error("cannot sync: " + std::generic_category().message(code));
    }
    if (!file.commit()) fail("cannot replace file", file.errorString());
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    if (file.size() > static_cast<qint64>(maxBytes)) return std::nullopt;
    // One byte more than allowed tells a file that grew since the size check.
    const QByteArray bytes = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > static_cast<qsizetype>(maxBytes)) return std::nullopt;
    return bytes.toStdString();
}

void remove(const std::filesystem::path& path) noexcept {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace qiv::AtomicFile
