#include "QivTunnel/Host/ResolvedLinkDNS.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusReply>

namespace qiv {
namespace {

constexpr const char* service = "org.freedesktop.resolve1";
constexpr const char* path = "/org/freedesktop/resolve1";
constexpr const char* manager = "org.freedesktop.resolve1.Manager";

struct ResolvedAddress {
    qint32 family = 0;
    QByteArray address;
};
struct ResolvedDomain {
    QString domain;
    bool routingOnly = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedAddress& value) {
    argument.beginStructure();
    argument << value.family << value.address;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedAddress& value) {
    argument.beginStructure();
    argument >> value.family >> value.address;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const ResolvedDomain& value) {
    argument.beginStructure();
    argument << value.domain << value.routingOnly;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ResolvedDomain& value) {
    argument.beginStructure();
    argument >> value.domain >> value.routingOnly;
    argument.endStructure();
    return argument;
}

}  // namespace
}  // namespace qiv

Q_DECLARE_METATYPE(qiv::ResolvedAddress)
Q_DECLARE_METATYPE(qiv::ResolvedDomain)

namespace qiv {
namespace {

void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<ResolvedAddress>();
        qDBusRegisterMetaType<QList<ResolvedAddress>>();
        qDBusRegisterMetaType<ResolvedDomain>();
        qDBusRegisterMetaType<QList<ResolvedDomain>>();
        return true;
    }();
    (void)done;
}

void call(const char* method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                  QString::fromLatin1(manager), QString::fromLatin1(method));
    message.setArguments(arguments);
    const auto reply = QDBusConnection::systemBus().call(message, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw std::runtime_error(std::string("systemd-resolved ") + method + ": " + reply.errorMessage().toStdString());
    }
}

ino_t namespaceInode(const std::string& file) {
    struct stat attributes {};
    return ::stat(file.c_str(), &attributes) == 0 ? attributes.st_ino : 0;
}

}  // namespace

DNSOwnership DNSOwnership::decide(const Facts& facts) {
    if (facts.resolvedOnBus && facts.resolvedInThisNetworkNamespace) {
        return {Way::Resolved,
                facts.resolverFileLinksToResolved
                    ? "resolv.conf 指向 systemd-resolved，且其在系统总线上运行：通过 resolved 设置隧道链路的 DNS"
                    : "systemd-resolved 在系统总线上运行：通过 resolved 设置隧道链路的 DNS"};
    }
    if (facts.resolvedOnBus) {
        return {Way::ResolverFile, "systemd-resolved 运行在另一个网络命名空间：接管 resolv.conf"};
    }
    if (facts.resolverFileLinksToResolved) {
        return {Way::ResolverFile, "resolv.conf 指向 systemd-resolved，但其未运行：接管 resolv.conf"};
    }
    return {Way::ResolverFile, "没有解析服务管理 DNS：接管 resolv.conf"};
}

DNSOwnership::Facts DNSOwnership::observe(const std::string& resolverFile) {
    Facts facts;
    std::error_code error;
    if (std::filesystem::is_symlink(resolverFile, error)) {
        const auto target = std::filesystem::read_symlink(resolverFile, error).string();
        facts.resolverFileLinksToResolved = target.find("systemd/resolve/") != std::string::npos;
    }
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return facts;
    const auto owned = bus.interface()->isServiceRegistered(QString::fromLatin1(service));
    facts.resolvedOnBus = owned.isValid() && owned.value();
    if (facts.resolvedOnBus) {
        const auto pid = bus.interface()->servicePid(QString::fromLatin1(service));
        if (pid.isValid()) {
            const ino_t theirs = namespaceInode("/proc/" + std::to_string(pid.value()) + "/ns/net");
            facts.resolvedInThisNetworkNamespace = theirs != 0 && theirs == namespaceInode("/proc/self/ns/net");
        }
    }
    return facts;
}

namespace ResolvedLinkDNS {

void apply(int linkIndex, const std::vector<std::string>& servers) {
    registerTypes();
    QList<ResolvedAddress> addresses;
    for (const auto& server : servers) {
        unsigned char bytes[16];
        if (::inet_pton(AF_INET, server.c_str(), bytes) == 1) {
            addresses.append({AF_INET, QByteArray(reinterpret_cast<const char*>(bytes), 4)});
        } else if (::inet_pton(AF_INET6, server.c_str(), bytes) == 1) {
            addresses.append({AF_INET6, QByteArray(reinterpret_cast<const char*>(bytes), 16)});
        } else {
            throw std::runtime_error("a DNS server is not an IP address");
        }
    }
    const QList<ResolvedDomain> domains = {{QStringLiteral("."), true}};
    call("SetLinkDNS", {linkIndex, QVariant::fromValue(addresses)});
    call("SetLinkDomains", {linkIndex, QVariant::fromValue(domains)});
    call("SetLinkDefaultRoute", {linkIndex, true});
}

bool revert(int linkIndex) {
    try {
        call("RevertLink", {linkIndex});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ResolvedLinkDNS
}  // namespace qiv
