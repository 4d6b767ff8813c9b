#include "QivTunnel/Host/HostJournal.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/Log.h"
#include "QivTunnel/Host/HostRouting.h"
#include "QivTunnel/Host/NetlinkSocket.h"
#include "QivTunnel/Host/ResolvedLinkDNS.h"

#include <netlink/errno.h>
#include <netlink/route/link.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>

namespace qiv {

std::string HostJournal::encoded() const {
    nlohmann::json json = {{"linkName", linkName}, {"table", table}, {"coreUid", coreUid}};
    if (resolverFile) {
        json["resolverFile"] = {{"target", resolverFile->target.string()},
                                {"backup", resolverFile->backup.string()},
                                {"written", resolverFile->written}};
    }
    if (resolvedLink) json["resolvedLink"] = *resolvedLink;
    return json.dump();
}

std::optional<HostJournal> HostJournal::decode(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        HostJournal journal;
        journal.linkName = json.at("linkName").get<std::string>();
        // Every number in range, or the journal is unreadable: a table that
        // wrapped into the kernel's own would have its routes removed.
        journal.table = static_cast<std::uint32_t>(jsondetail::unsignedFromJSON(json.at("table"), UINT32_MAX));
        // (uid_t)-1 is no user.
        journal.coreUid = static_cast<uid_t>(jsondetail::unsignedFromJSON(json.at("coreUid"), UINT32_MAX - 1));
        if (json.contains("resolverFile")) {
            const auto& file = json["resolverFile"];
            journal.resolverFile =
                ResolverFileTakeover::Record{file.at("target").get<std::string>(), file.at("backup").get<std::string>(),
                                             file.at("written").get<std::string>()};
        }
        if (json.contains("resolvedLink")) {
            const auto link = jsondetail::unsignedFromJSON(json["resolvedLink"], INT_MAX);
            if (link == 0) return std::nullopt;  // link indexes start at 1
            journal.resolvedLink = static_cast<int>(link);
        }
        return journal;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HostJournalStore::HostJournalStore(std::filesystem::path stateDirectory) : file_(stateDirectory / fileName) {}

void HostJournalStore::save(const HostJournal& journal) {
    AtomicFile::write(file_, journal.encoded());
}

std::optional<HostJournal> HostJournalStore::load() const {
    const auto text = AtomicFile::read(file_, 1 << 20);
    if (!text) return std::nullopt;
    return HostJournal::decode(*text);
}

void HostJournalStore::remove() noexcept {
    AtomicFile::remove(file_);
}

namespace HostRecovery {

std::vector<std::string> undo(const HostJournal& journal) {
    std::vector<std::string> left;
    if (journal.resolverFile) {
        std::string detail;
        switch (ResolverFileTakeover::restore(*journal.resolverFile, &detail)) {
            case ResolverFileTakeover::RestoreResult::Restored:
                qCInfo(Log::tunnel()).noquote() << "已恢复" << QString::fromStdString(journal.resolverFile->target);
                break;
            case ResolverFileTakeover::RestoreResult::ChangedMeanwhile:
                qCInfo(Log::tunnel()).noquote()
                    << QString::fromStdString(journal.resolverFile->target.string()) << "已被其他程序修改，保留其内容";
                break;
            case ResolverFileTakeover::RestoreResult::NoBackup:
                left.push_back("resolver file: the backup is missing");
                break;
            case ResolverFileTakeover::RestoreResult::Failed: left.push_back("resolver file: " + detail); break;
        }
    }
    if (journal.resolvedLink) {
        // After a crash the link is gone and resolved has dropped its settings.
        ResolvedLinkDNS::revert(*journal.resolvedLink);
    }
    for (auto& problem : HostRouting::remove(journal.table, journal.coreUid)) left.push_back(std::move(problem));
    if (!journal.linkName.empty()) {
        try {
            NetlinkSocket socket;
            rtnl_link* link = rtnl_link_alloc();
            rtnl_link_set_name(link, journal.linkName.c_str());
            const int error = rtnl_link_delete(socket.get(), link);
            rtnl_link_put(link);
            if (error < 0 && error != -NLE_OBJ_NOTFOUND && error != -NLE_NODEV) {
                left.push_back("link " + journal.linkName + ": " + nl_geterror(error));
            }
        } catch (const HostNetworkError& error) {
            left.push_back(error.what());
        }
    }
    return left;
}

std::vector<std::string> recover(HostJournalStore& store, std::uint32_t ownTable) {
    const auto journal = store.load();
    if (!journal) {
        if (std::filesystem::exists(store.file())) {
            qCWarning(Log::tunnel()) << "主机变更记录无法读取，已忽略";
            store.remove();
        }
        return {};
    }
    if (journal->table != ownTable) {
        // Never ours to edit (the main table, or another program's).
        qCWarning(Log::tunnel()) << "主机变更记录指向路由表" << journal->table << "而非隧道自己的" << ownTable
                                 << "，已忽略";
        store.remove();
        return {};
    }
    qCInfo(Log::tunnel()) << "发现上次运行未清理的主机变更，正在恢复";
    auto left = undo(*journal);
    if (left.empty()) store.remove();
    for (const auto& problem : left)
        qCWarning(Log::tunnel()).noquote() << "无法恢复：" << QString::fromStdString(problem);
    return left;
}

}  // namespace HostRecovery
}  // namespace qiv
