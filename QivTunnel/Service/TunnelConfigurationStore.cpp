#include "QivTunnel/Service/TunnelConfigurationStore.h"

#include "CoreKit/AtomicFile.h"
#include "CoreKit/JSONObjectReader.h"
#include "CoreKit/Log.h"

#include <QtCore/QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace qiv {
namespace {

constexpr int formatVersion = 1;

const QLoggingCategory& category() {
    return Log::logger("tunnel-service");
}

std::string newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

nlohmann::json toJSON(const TunnelVPNConfiguration& c) {
    nlohmann::json protocol = {{"providerBundleIdentifier", c.protocolConfiguration.providerBundleIdentifier},
                               {"disconnectOnSleep", c.protocolConfiguration.disconnectOnSleep}};
    if (c.protocolConfiguration.serverAddress) protocol["serverAddress"] = *c.protocolConfiguration.serverAddress;
    if (c.protocolConfiguration.providerConfiguration) {
        protocol["providerConfiguration"] = *c.protocolConfiguration.providerConfiguration;
    }
    return {{"identifier", c.identifier},
            {"localizedDescription", c.localizedDescription},
            {"enabled", c.enabled},
            {"protocol", protocol}};
}

// Throws nlohmann's errors or std::runtime_error on anything unexpected.
TunnelVPNConfiguration fromJSON(const nlohmann::json& j) {
    TunnelVPNConfiguration c;
    c.identifier = j.at("identifier").get<std::string>();
    c.localizedDescription = j.at("localizedDescription").get<std::string>();
    c.enabled = j.at("enabled").get<bool>();
    const nlohmann::json& p = j.at("protocol");
    c.protocolConfiguration.providerBundleIdentifier = p.at("providerBundleIdentifier").get<std::string>();
    c.protocolConfiguration.disconnectOnSleep = p.at("disconnectOnSleep").get<bool>();
    if (p.contains("serverAddress")) c.protocolConfiguration.serverAddress = p.at("serverAddress").get<std::string>();
    if (p.contains("providerConfiguration"))
        c.protocolConfiguration.providerConfiguration = p.at("providerConfiguration");
    if (!isValidConfigurationIdentifier(c.identifier)) throw std::runtime_error("bad identifier");
    if (auto problem = c.problem()) throw std::runtime_error(*problem);
    return c;
}

}  // namespace

TunnelConfigurationStore::TunnelConfigurationStore(TunnelStateLayout layout,
                                                   std::function<std::string()> makeIdentifier)
    : layout_(std::move(layout)), makeIdentifier_(makeIdentifier ? std::move(makeIdentifier) : newIdentifier) {}

TunnelConfigurationStore::Read TunnelConfigurationStore::read(uid_t owner) const {
    const std::filesystem::path file = layout_.configurationsFile(owner);
    auto unreadable = [&](const std::string& why) {
        qCWarning(category()).noquote() << QStringLiteral("用户 %1 的 VPN 配置文件无法使用（%2），按没有配置处理")
                                               .arg(owner)
                                               .arg(QString::fromStdString(why));
        return Read{{}, true};
    };
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return unreadable("cannot read");
    }
    if (!S_ISREG(info.st_mode)) return unreadable("not a regular file");
    if (info.st_uid != ::geteuid()) return unreadable("another owner");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return unreadable("open to others");
    const auto text = AtomicFile::read(file, maxFileBytes);
    if (!text) return unreadable("unreadable or too large");
    try {
        const nlohmann::json document = nlohmann::json::parse(*text);
        // Range-checked: a number such as 1e19 read as an int is undefined.
        if (jsondetail::signedFromJSON(document.at("version"), INT32_MIN, INT32_MAX) != formatVersion) {
            return unreadable("unknown version");
        }
        if (jsondetail::unsignedFromJSON(document.at("owner"), UINT32_MAX) != owner) {
            return unreadable("written for another user");
        }
        Read result;
        for (const nlohmann::json& entry : document.at("configurations"))
            result.configurations.push_back(fromJSON(entry));
        if (result.configurations.size() > maxConfigurations) return unreadable("too many configurations");
        return result;
    } catch (const std::exception& error) {
        return unreadable(error.what());
    }
}

std::vector<TunnelVPNConfiguration> TunnelConfigurationStore::load(uid_t owner) const {
    return read(owner).configurations;
}

std::optional<TunnelVPNConfiguration> TunnelConfigurationStore::find(uid_t owner, const std::string& identifier) const {
    for (auto& configuration : load(owner)) {
        if (configuration.identifier == identifier) return configuration;
    }
    return std::nullopt;
}

TunnelVPNConfiguration TunnelConfigurationStore::save(uid_t owner, TunnelVPNConfiguration configuration) {
    if (auto problem = configuration.problem())
        throw TunnelConfigurationStoreError(TunnelConfigurationStoreError::Kind::Invalid, *problem);
    Read current = read(owner);
    if (configuration.identifier.empty()) {
        if (current.configurations.size() >= maxConfigurations) {
            throw TunnelConfigurationStoreError(TunnelConfigurationStoreError::Kind::Invalid,
                                                "VPN 配置过多，请先删除不用的配置");
        }
        configuration.identifier = makeIdentifier_();
        current.configurations.push_back(configuration);
    } else {
        auto it = std::find_if(current.configurations.begin(), current.configurations.end(),
                               [&](const auto& c) { return c.identifier == configuration.identifier; });
        if (it == current.configurations.end())
            throw TunnelConfigurationStoreError(TunnelConfigurationStoreError::Kind::Gone, "VPN 配置已不存在");
        *it = configuration;
    }
    write(owner, current.configurations, current.unreadable);
    return configuration;
}

bool TunnelConfigurationStore::remove(uid_t owner, const std::string& identifier) {
    Read current = read(owner);
    const auto before = current.configurations.size();
    std::erase_if(current.configurations, [&](const auto& c) { return c.identifier == identifier; });
    if (current.configurations.size() == before) return false;
    write(owner, current.configurations, current.unreadable);
    return true;
}

void TunnelConfigurationStore::write(uid_t owner, const std::vector<TunnelVPNConfiguration>& configurations,
                                     bool keepAside) {
    if (auto problem = layout_.prepareUserFolder(owner)) {
        qCCritical(category()).noquote() << QString::fromStdString("状态目录不可用：" + *problem);
        throw TunnelConfigurationStoreError(TunnelConfigurationStoreError::Kind::Storage,
                                            "无法保存 VPN 配置：状态目录不可用");
    }
    const std::filesystem::path file = layout_.configurationsFile(owner);
    if (keepAside) {
        const std::filesystem::path aside = file.string() + ".unreadable";
        if (std::rename(file.c_str(), aside.c_str()) == 0) {
            qCWarning(category()).noquote() << QStringLiteral("用户 %1 的旧配置文件已另存为 %2")
                                                   .arg(owner)
                                                   .arg(QString::fromStdString(aside.filename().string()));
        }
    }
    nlohmann::json list = nlohmann::json::array();
    for (const auto& configuration : configurations) list.push_back(toJSON(configuration));
    const nlohmann::json document = {{"version", formatVersion}, {"owner", owner}, {"configurations", list}};
    try {
        AtomicFile::write(file, document.dump());
    } catch (const std::exception& error) {
        qCCritical(category()).noquote()
            << QStringLiteral("写入用户 %1 的 VPN 配置失败：%2").arg(owner).arg(QString::fromUtf8(error.what()));
        throw TunnelConfigurationStoreError(TunnelConfigurationStoreError::Kind::Storage, "无法保存 VPN 配置");
    }
}

}  // namespace qiv
