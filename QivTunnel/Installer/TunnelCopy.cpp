#include "QivTunnel/Installer/TunnelCopy.h"

#include "CoreKit/AtomicFile.h"
#include "TunnelSupport/Install/TunnelInstallerStatus.h"
#include "TunnelSupport/Service/TunnelManifestKeys.h"

#include <sys/stat.h>

#include <cstdio>

namespace qiv {

namespace {

namespace Exit = TunnelInstallerStatus;

// One file of the copy, or the exit status of what is wrong with it; nothing
// for an optional file that is absent.
std::variant<std::optional<std::string>, int> readPart(const std::filesystem::path& file, bool optional,
                                                       std::size_t maxBytes = TunnelCopy::maxFileBytes) {
    using Status = AtomicFile::ReadResult::Status;
    AtomicFile::ReadResult result = AtomicFile::readFile(file, maxBytes);
    switch (result.status) {
        case Status::Read: return std::optional<std::string>(std::move(result.bytes));
        case Status::Missing:
            if (optional) return std::optional<std::string>();
            return Exit::copyMissing;
        case Status::NotRegular:
        case Status::Oversized: return Exit::copyDamaged;
        case Status::Failed: break;
    }
    return Exit::installFailed;
}

// A member name that is safe to print: one of the manifest's own.
bool tunnelCopyKnowsMember(const std::string& key) {
    return key == TunnelManifestKeys::identifier || key == TunnelManifestKeys::build ||
           key == TunnelManifestKeys::version || key == TunnelManifestKeys::configurationService;
}

// The description of the manifest's bytes, or the exit status of what is wrong with it.
std::variant<EmbeddedTunnelProgram, int> describe(const std::string& manifest, const std::string& identifier) {
    const auto parsed = nlohmann::json::parse(manifest, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return Exit::copyDamaged;
    const auto named = parsed.find(TunnelManifestKeys::identifier);
    if (named == parsed.end() || !named->is_string() || named->get<std::string>().empty())
        return Exit::identifierMissing;
    // Written as it is, so every member must be one the application reads back as written.
    if (const auto refused = EmbeddedTunnelProgram::installRefusal(manifest, identifier)) {
        if (refused->empty())
            std::fputs("qiv-tunnel-install: the manifest is refused\n", stderr);
        else if (tunnelCopyKnowsMember(*refused))
            std::fprintf(stderr, "qiv-tunnel-install: the manifest's member \"%s\" is refused\n", refused->c_str());
        else
            std::fputs("qiv-tunnel-install: the manifest has a member the application does not read\n", stderr);
        return Exit::validationFailed;
    }
    auto description = EmbeddedTunnelProgram::parse(parsed, identifier);
    if (!description) return Exit::validationFailed;
    return std::move(*description);
}

}  // namespace

std::variant<TunnelCopy, int> TunnelCopy::read(const std::filesystem::path& folder, const std::string& identifier) {
    struct stat folderAttributes {};
    if (::lstat(folder.c_str(), &folderAttributes) != 0)
        return errno == ENOENT ? Exit::copyMissing : Exit::installFailed;
    if (!S_ISDIR(folderAttributes.st_mode)) return Exit::copyDamaged;

    TunnelCopy copy;
    // The manifest first: a copy that is not ours is refused before its program is read.
    // No larger than the application reads back.
    auto manifest = readPart(folder / manifestFile, false, EmbeddedTunnelProgram::maxManifestBytes);
    if (const int* status = std::get_if<int>(&manifest)) return *status;
    copy.manifest = std::move(*std::get<std::optional<std::string>>(manifest));
    auto description = describe(copy.manifest, identifier);
    if (const int* status = std::get_if<int>(&description)) return *status;
    copy.description = std::move(std::get<EmbeddedTunnelProgram>(description));

    const std::pair<const char*, std::string*> required[] = {
        {programFile, &copy.program}, {unitFile, &copy.unit}, {sysusersFile, &copy.sysusers}};
    for (const auto& [name, bytes] : required) {
        auto part = readPart(folder / name, false);
        if (const int* status = std::get_if<int>(&part)) return *status;
        *bytes = std::move(*std::get<std::optional<std::string>>(part));
    }
    auto core = readPart(folder / coreFile, true);
    if (const int* status = std::get_if<int>(&core)) return *status;
    copy.core = std::move(std::get<std::optional<std::string>>(core));
    return copy;
}

}  // namespace qiv
