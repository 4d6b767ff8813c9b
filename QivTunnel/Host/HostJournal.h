#pragma once

#include "QivTunnel/Host/ResolverFileTakeover.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// What the running tunnel changed on the host, written before each change, so
// that a start after a crash can undo it: the rules and the table (by table
// and core uid), the link, and the DNS change.
struct HostJournal {
    std::string linkName;
    std::uint32_t table = 0;
    uid_t coreUid = 0;
    std::optional<ResolverFileTakeover::Record> resolverFile;
    std::optional<int> resolvedLink;

    std::string encoded() const;
    // Nothing for anything unreadable (a number out of its range included); never throws.
    static std::optional<HostJournal> decode(const std::string& text);

    bool operator==(const HostJournal&) const = default;
};

// The journal's root-only file in the state folder.
class HostJournalStore {
public:
    static constexpr const char* fileName = "host-journal.json";

    explicit HostJournalStore(std::filesystem::path stateDirectory);

    const std::filesystem::path& file() const { return file_; }
    // Throws std::runtime_error.
    void save(const HostJournal& journal);
    std::optional<HostJournal> load() const;
    void remove() noexcept;

private:
    std::filesystem::path file_;
};

// Undoes what a journal records: DNS first, then rules, routes and the link.
// What could not be undone is returned (and the journal then kept for the
// next start); an empty list means the host is clean and the journal gone.
namespace HostRecovery {

std::vector<std::string> undo(const HostJournal& journal);
// At program start: undoes a journal left by a run that did not end cleanly.
// A journal naming a table other than `ownTable` is dropped, never applied.
std::vector<std::string> recover(HostJournalStore& store, std::uint32_t ownTable);

}  // namespace HostRecovery
}  // namespace qiv
