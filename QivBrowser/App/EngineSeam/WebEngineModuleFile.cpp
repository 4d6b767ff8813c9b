#include "QivBrowser/App/EngineSeam/WebEngineModuleFile.h"

#include "QivBrowser/App/EngineSeam/WebEngineBuildNote.h"
#include "QivBrowser/App/EngineSeam/WebEngineModuleTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <elf.h>
#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
bool ownersOwnGroup(gid_t group, uid_t owner, const WebEngineModuleFile::GroupHolders& holders) {
    const auto held = holders ? holders(group) : std::nullopt;
    return held && !held->empty() && std::all_of(held->begin(), held->end(), [&](uid_t holder) { return holder == owner; });
}

std::string userName(uid_t user) {
    std::vector<char> buffer;
    passwd entry{};
    passwd* found = nullptr;
    const int error = readAccountRecord(
        buffer, [&](char* into, std::size_t size) { return ::getpwuid_r(user, &entry, into, size, &found); });
    return error == 0 && found ? std::string(found->pw_name) : std::to_string(user);
}

std::string groupName(gid_t group) {
    std::vector<char> buffer;
    struct group entry {};
    struct group* found = nullptr;
    const int error = readAccountRecord(
        buffer, [&](char* into, std::size_t size) { return ::getgrgid_r(group, &entry, into, size, &found); });
    return error == 0 && found ? std::string(found->gr_name) : std::to_string(group);
}

// A file's access list as the kernel stores it in its extended attribute
// (little-endian: a version word, then tag, permissions and id per entry).
struct AccessEntry {
    std::uint16_t tag = 0;
    std::uint16_t permissions = 0;
    std::uint32_t id = 0;
};
constexpr std::uint32_t accessListVersion = 2;
constexpr std::uint16_t namedUserTag = 0x02;
constexpr std::uint16_t owningGroupTag = 0x04;
constexpr std::uint16_t namedGroupTag = 0x08;
constexpr std::uint16_t maskTag = 0x10;
constexpr std::uint16_t writePermission = 0x02;
// Far more entries than a file system keeps.
constexpr std::size_t accessListLimit = 64 * 1024;

// The access list's entries; none when the file has no list (or its file
// system keeps none); nothing when it cannot be read or makes no sense.
std::optional<std::vector<AccessEntry>> accessList(const std::filesystem::path& path) {
    std::vector<unsigned char> bytes(4096);
    ssize_t size = -1;
    for (;;) {
        size = ::lgetxattr(path.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
        if (size >= 0 || errno != ERANGE || bytes.size() >= accessListLimit) break;
        bytes.resize(bytes.size() * 4);
    }
    if (size < 0) {
        if (errno == ENODATA || errno == ENOTSUP) return std::vector<AccessEntry>{};
        return std::nullopt;
    }
    constexpr std::size_t headerSize = 4;
    constexpr std::size_t entrySize = 8;
    const auto length = static_cast<std::size_t>(size);
    if (length < headerSize || (length - headerSize) % entrySize != 0) return std::nullopt;
    std::uint32_t version = 0;
    std::memcpy(&version, bytes.data(), sizeof version);
    if (le32toh(version) != accessListVersion) return std::nullopt;
    std::vector<AccessEntry> entries;
    for (std::size_t at = headerSize; at < length; at += entrySize) {
        AccessEntry entry;
        std::memcpy(&entry.tag, bytes.data() + at, 2);
        std::memcpy(&entry.permissions, bytes.data() + at + 2, 2);
        std::memcpy(&entry.id, bytes.data() + at + 4, 4);
        entry.tag = le16toh(entry.tag);
        entry.permissions = le16toh(entry.permissions);
        entry.id = le32toh(entry.id);
        entries.push_back(entry);
    }
    return entries;
}

// Who besides the owner and root may write the file or folder, in the
// user's words, and whether its access list grants it; nothing when no one may.
struct OtherWriter {
    std::string who;
    bool throughAccessList = false;
};

std::optional<OtherWriter> otherWriter(const struct stat& status, const std::vector<AccessEntry>& list,
                                       const WebEngineModuleFile::GroupHolders& holders) {
    if ((status.st_mode & S_IWOTH) != 0) return OtherWriter{"所有用户", false};
    const auto groupWriter = [&](gid_t group) { return "组 " + groupName(group) + " 的成员"; };
    if (list.empty()) {
        if ((status.st_mode & S_IWGRP) != 0 && !ownersOwnGroup(status.st_gid, status.st_uid, holders))
            return OtherWriter{groupWriter(status.st_gid), false};
        return std::nullopt;
    }
    // With a list, the mode's group bits are its mask, which limits every
    // entry but the owner's and everyone's.
    std::uint16_t mask = 0xffff;
    for (const AccessEntry& entry : list)
        if (entry.tag == maskTag) mask = entry.permissions;
    for (const AccessEntry& entry : list) {
        if ((entry.permissions & mask & writePermission) == 0) continue;
        if (entry.tag == namedUserTag && entry.id != status.st_uid && entry.id != 0)
            return OtherWriter{"用户 " + userName(entry.id), true};
        if (entry.tag == owningGroupTag && !ownersOwnGroup(status.st_gid, status.st_uid, holders))
            return OtherWriter{groupWriter(status.st_gid), true};
        if (entry.tag == namedGroupTag && !ownersOwnGroup(entry.id, status.st_uid, holders))
            return OtherWriter{groupWriter(entry.id), true};
    }
    return std::nullopt;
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
        // In a sticky folder no one else may move or replace what is not theirs.
        if (!isModule && (status.st_mode & S_ISVTX) != 0) continue;
        const auto list = accessList(at);
        if (!list)
            return moduleProblem(ModuleProblem::Kind::Untrusted, at, "its access list cannot be read");
        if (const auto writer = otherWriter(status, *list, holders)) {
            auto problem = moduleProblem(
                writer->throughAccessList ? ModuleProblem::Kind::WritableThroughAccessList
                                          : ModuleProblem::Kind::Writable,
                at, "writable by " + writer->who + (writer->throughAccessList ? " through its access list" : ""));
            problem.writer = writer->who;
            return problem;
        }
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

namespace {

// `%1`, `%2`... replaced by the values in one pass, so that a value holding
// "%2" stays as it is; a row may leave any of them out.
QString filledIn(const QString& text, const std::vector<QString>& values) {
    QString filled;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar next = at + 1 < text.size() ? text.at(at + 1) : QChar();
        const int index = next.digitValue() - 1;
        if (text.at(at) == QLatin1Char('%') && index >= 0 && std::size_t(index) < values.size()) {
            filled += values[std::size_t(index)];
            ++at;
        } else {
            filled += text.at(at);
        }
    }
    return filled;
}

}  // namespace

QString WebEngineModuleFile::shellQuoted(const std::string& path) {
    QString quoted = QString::fromStdString(path);
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString WebEngineModuleFile::message(const Problem& problem) {
    const QString cannotShow = QString::fromUtf8(WebEngineModuleTexts::cannotShow);
    for (const auto& row : WebEngineModuleTexts::rows) {
        if (row.kind != problem.kind) continue;
        QString text = QString::fromUtf8(row.problem);
        if (row.advice) text += QString::fromUtf8(row.advice);
        return cannotShow + filledIn(text, {QString::fromStdString(problem.path),
                                            QString::fromStdString(problem.writer), shellQuoted(problem.path)});
    }
    return cannotShow;
}

QString WebEngineModuleFile::logLine(const Problem& problem) {
    return QStringLiteral("网页引擎模块未载入：%1（%2）")
        .arg(QString::fromStdString(problem.path), QString::fromStdString(problem.detail));
}

}  // namespace qiv
