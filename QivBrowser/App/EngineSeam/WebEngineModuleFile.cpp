#include "QivBrowser/App/EngineSeam/WebEngineModuleFile.h"

#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/App/EngineSeam/WebEngineModuleTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

namespace {

using ModuleProblem = WebEngineModuleFile::Problem;
using ModuleElfHeader = ElfW(Ehdr);
using ModuleProgramHeader = ElfW(Phdr);
using ModuleNoteHeader = ElfW(Nhdr);

ModuleProblem moduleProblem(ModuleProblem::Kind kind, const std::filesystem::path& path, std::string detail) {
    return ModuleProblem{.kind = kind, .path = path.string(), .detail = std::move(detail)};
}

std::string systemError(int error) {
    return std::strerror(error);
}

// The dynamic loader refuses another machine's objects too; this only gives it a clear name.
constexpr int nativeMachine() {
#if defined(__x86_64__)
    return EM_X86_64;
#elif defined(__aarch64__)
    return EM_AARCH64;
#elif defined(__i386__)
    return EM_386;
#elif defined(__arm__)
    return EM_ARM;
#elif defined(__riscv)
    return EM_RISCV;
#elif defined(__powerpc64__)
    return EM_PPC64;
#else
    return EM_NONE;
#endif
}

constexpr unsigned char nativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char nativeData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
// Notes longer than this hold no build mark.
constexpr std::uint64_t noteSegmentLimit = 64 * 1024;
constexpr std::uint64_t programHeaderLimit = 1024;

class ModuleFileDescriptor {
public:
    explicit ModuleFileDescriptor(int fd) : fd_(fd) {}
    ~ModuleFileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    ModuleFileDescriptor(const ModuleFileDescriptor&) = delete;
    ModuleFileDescriptor& operator=(const ModuleFileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool readExactly(int fd, void* into, std::uint64_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t read = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        bytes += read;
        size -= static_cast<std::uint64_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
    return true;
}

// `offset` + `count` × `each` bytes lie inside a file of `size` bytes.
bool liesInside(std::uint64_t offset, std::uint64_t count, std::uint64_t each, std::uint64_t size) {
    if (each != 0 && count > std::numeric_limits<std::uint64_t>::max() / each) return false;
    const std::uint64_t length = count * each;
    return offset <= size && length <= size - offset;
}

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// The mark in one note segment, if it holds one.
std::optional<std::string> markInNotes(const std::vector<char>& notes, std::uint64_t alignment) {
    std::uint64_t at = 0;
    const std::uint64_t ownerSize = std::strlen(WebEngineBuildNote::owner) + 1;
    while (notes.size() - at >= sizeof(ModuleNoteHeader)) {
        ModuleNoteHeader header;
        std::memcpy(&header, notes.data() + at, sizeof header);
        at += sizeof header;
        const std::uint64_t nameSpace = alignUp(header.n_namesz, alignment);
        const std::uint64_t descriptionSpace = alignUp(header.n_descsz, alignment);
        if (nameSpace > notes.size() - at) return std::nullopt;
        const char* name = notes.data() + at;
        at += nameSpace;
        if (header.n_descsz > notes.size() - at) return std::nullopt;
        const char* description = notes.data() + at;
        if (header.n_type == WebEngineBuildNote::type && header.n_namesz == ownerSize &&
            std::memcmp(name, WebEngineBuildNote::owner, ownerSize) == 0) {
            const std::size_t length =
                ::strnlen(description, std::min<std::uint64_t>(header.n_descsz, WebEngineModuleFile::markLimit));
            return std::string(description, length);
        }
        if (descriptionSpace > notes.size() - at) return std::nullopt;
        at += descriptionSpace;
    }
    return std::nullopt;
}

// The name service's records are read into a buffer that grows while it is
// too small, up to this.
constexpr std::size_t accountRecordLimit = 1 << 20;

// Calls `read(buffer, size)` (a getgrgid_r-like call) with a growing buffer.
template <class Read>
int readAccountRecord(std::vector<char>& buffer, Read read) {
    buffer.resize(4096);
    for (;;) {
        const int error = read(buffer.data(), buffer.size());
        if (error != ERANGE || buffer.size() >= accountRecordLimit) return error;
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<uid_t> userNamed(const char* name) {
    std::vector<char> buffer;
    passwd entry{};
    passwd* found = nullptr;
    const int error = readAccountRecord(
        buffer, [&](char* into, std::size_t size) { return ::getpwnam_r(name, &entry, into, size, &found); });
    if (error != 0 || !found) return std::nullopt;
    return found->pw_uid;
}

// Only a group of its owner alone can write the file or folder as if the owner did.
bool ownersOwnGroup(const struct stat& status, const WebEngineModuleFile::GroupHolders& holders) {
    const auto held = holders ? holders(status.st_gid) : std::nullopt;
    return held && !held->empty() &&
           std::all_of(held->begin(), held->end(), [&](uid_t holder) { return holder == status.st_uid; });
}

}  // namespace

std::optional<std::vector<uid_t>> WebEngineModuleFile::systemGroupHolders(gid_t group) {
    std::vector<char> buffer;
    struct group entry {};
    struct group* found = nullptr;
    const int error = readAccountRecord(
        buffer, [&](char* into, std::size_t size) { return ::getgrgid_r(group, &entry, into, size, &found); });
    if (error != 0 || !found) return std::nullopt;
    std::vector<uid_t> holders;
    for (char** member = found->gr_mem; member && *member; ++member) {
        const auto uid = userNamed(*member);
        if (!uid) return std::nullopt;
        holders.push_back(*uid);
    }
    // The user list is read through one process-wide cursor.
    static std::mutex cursor;
    const std::lock_guard lock(cursor);
    ::setpwent();
    std::vector<char> record;
    for (;;) {
        passwd user{};
        passwd* next = nullptr;
        const int status = readAccountRecord(
            record, [&](char* into, std::size_t size) { return ::getpwent_r(&user, into, size, &next); });
        if (status != 0 || !next) break;
        if (next->pw_gid == group) holders.push_back(next->pw_uid);
    }
    ::endpwent();
    return holders;
}

std::filesystem::path WebEngineModuleFile::locate(const std::filesystem::path& programFolder,
                                                  const std::string& buildTreeMarker,
                                                  const std::filesystem::path& installedFolder,
                                                  const std::string& fileName) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(programFolder / buildTreeMarker, ignored)) return programFolder / fileName;
    return (programFolder / installedFolder / fileName).lexically_normal();
}

std::variant<std::filesystem::path, WebEngineModuleFile::Problem> WebEngineModuleFile::trusted(
    const std::filesystem::path& module, uid_t user, const GroupHolders& holders) {
    // Through its real path: a link on the way could be turned elsewhere by whoever owns it.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(module.c_str(), nullptr), &std::free);
    if (!real) return moduleProblem(ModuleProblem::Kind::Missing, module, systemError(errno));
    const std::filesystem::path path(real.get());
    std::vector<std::filesystem::path> chain{path.root_path()};
    for (const auto& part : path.relative_path()) chain.push_back(chain.back() / part);
    for (std::size_t index = 0; index < chain.size(); ++index) {
        const std::filesystem::path& at = chain[index];
        const bool isModule = index + 1 == chain.size();
        struct stat status {};
        if (::lstat(at.c_str(), &status) != 0)
            return moduleProblem(ModuleProblem::Kind::Missing, at, systemError(errno));
        if (isModule && !S_ISREG(status.st_mode))
            return moduleProblem(ModuleProblem::Kind::Damaged, at, "not a regular file");
        if (!isModule && !S_ISDIR(status.st_mode))
            return moduleProblem(ModuleProblem::Kind::Untrusted, at, "changed into something other than a folder");
        if (status.st_uid != 0 && status.st_uid != user)
            return moduleProblem(ModuleProblem::Kind::Untrusted, at, "owned by user " + std::to_string(status.st_uid));
        const bool sticky = !isModule && (status.st_mode & S_ISVTX) != 0;
        if (!sticky && (status.st_mode & S_IWOTH) != 0)
            return moduleProblem(ModuleProblem::Kind::Writable, at, "writable by others");
        if (!sticky && (status.st_mode & S_IWGRP) != 0 && !ownersOwnGroup(status, holders))
            return moduleProblem(ModuleProblem::Kind::Writable, at,
                                 "writable by group " + std::to_string(status.st_gid) + ", which holds other users");
    }
    return path;
}

std::variant<std::string, WebEngineModuleFile::Problem> WebEngineModuleFile::buildMark(
    const std::filesystem::path& path) {
    const ModuleFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.get() < 0) {
        const int error = errno;
        return moduleProblem(error == ENOENT ? ModuleProblem::Kind::Missing : ModuleProblem::Kind::NotLoadable, path,
                             systemError(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return moduleProblem(ModuleProblem::Kind::NotLoadable, path, systemError(errno));
    if (!S_ISREG(status.st_mode)) return moduleProblem(ModuleProblem::Kind::Damaged, path, "not a regular file");
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size == 0) return moduleProblem(ModuleProblem::Kind::Empty, path, "empty file");

    const auto damaged = [&](const char* detail) { return moduleProblem(ModuleProblem::Kind::Damaged, path, detail); };
    ModuleElfHeader header{};
    if (size < sizeof header || !readExactly(file.get(), &header, sizeof header, 0))
        return damaged("shorter than an ELF header");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return damaged("not an ELF file");
    if (header.e_ident[EI_CLASS] != nativeClass || header.e_ident[EI_DATA] != nativeData ||
        (nativeMachine() != EM_NONE && header.e_machine != nativeMachine()))
        return damaged("an ELF file of another machine");
    if (header.e_type != ET_DYN) return damaged("not a shared object");
    if (header.e_phentsize != sizeof(ModuleProgramHeader) || header.e_phnum == 0 || header.e_phnum > programHeaderLimit)
        return damaged("no usable program headers");
    if (!liesInside(header.e_phoff, header.e_phnum, sizeof(ModuleProgramHeader), size))
        return damaged("cut short: its program headers lie past its end");
    // The section headers come last in the file: a file cut short loses them first.
    if (header.e_shoff != 0 && !liesInside(header.e_shoff, header.e_shnum, header.e_shentsize, size))
        return damaged("cut short: its section headers lie past its end");
    std::vector<ModuleProgramHeader> segments(header.e_phnum);
    if (!readExactly(file.get(), segments.data(), segments.size() * sizeof(ModuleProgramHeader), header.e_phoff))
        return damaged("its program headers cannot be read");

    std::optional<std::string> mark;
    for (const ModuleProgramHeader& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_NOTE) continue;
        // Mapped beyond the end, the loader's first touch of it would end the program (SIGBUS).
        if (!liesInside(segment.p_offset, segment.p_filesz, 1, size))
            return damaged("cut short: a part it maps lies past its end");
        if (segment.p_type != PT_NOTE || mark || segment.p_filesz > noteSegmentLimit) continue;
        std::vector<char> notes(segment.p_filesz);
        if (!readExactly(file.get(), notes.data(), notes.size(), segment.p_offset))
            return damaged("its notes cannot be read");
        mark = markInNotes(notes, segment.p_align == 8 ? 8 : 4);
    }
    if (!mark || mark->empty()) return moduleProblem(ModuleProblem::Kind::Unmarked, path, "no build mark");
    return *mark;
}

QString WebEngineModuleFile::message(const Problem& problem) {
    const QString cannotShow = QString::fromUtf8(WebEngineModuleTexts::cannotShow);
    for (const auto& row : WebEngineModuleTexts::rows) {
        if (row.kind != problem.kind) continue;
        QString text = QString::fromUtf8(row.problem);
        if (row.advice) text += QString::fromUtf8(row.advice);
        return cannotShow + text.arg(QString::fromStdString(problem.path));
    }
    return cannotShow;
}

QString WebEngineModuleFile::logLine(const Problem& problem) {
    return QStringLiteral("网页引擎模块未载入：%1（%2）")
        .arg(QString::fromStdString(problem.path), QString::fromStdString(problem.detail));
}

}  // namespace qiv
