#include "QivTunnel/Host/HostRouting.h"

#include "QivTunnel/Host/NetlinkSocket.h"

#include <linux/fib_rules.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <netlink/cache.h>
#include <netlink/errno.h>
#include <netlink/msg.h>
#include <netlink/netlink.h>
#include <netlink/route/route.h>

#include <memory>
#include <optional>

namespace qiv::HostRouting {
namespace {

struct Rule {
    std::uint32_t priority;
    std::uint32_t table;
    std::optional<uid_t> uid;
    std::optional<std::uint8_t> ipProtocol;  // with destination port 53
    bool suppressDefault = false;
};

std::vector<Rule> rules(std::uint32_t table, uid_t coreUid) {
    return {
        {corePriority, RT_TABLE_MAIN, coreUid, {}, false},
        {dnsUDPPriority, table, {}, IPPROTO_UDP, false},
        {dnsTCPPriority, table, {}, IPPROTO_TCP, false},
        {mainPriority, RT_TABLE_MAIN, {}, {}, true},
        {tunnelPriority, table, {}, {}, false},
    };
}

struct MsgFree {
    void operator()(nl_msg* m) const { nlmsg_free(m); }
};

// libnl 3.7 has no rule API for uid ranges or suppress_prefixlength: the
// message is built here, attribute by attribute.
int sendRule(nl_sock* socket, int type, int family, const Rule& rule) {
    const int flags = type == RTM_NEWRULE ? NLM_F_CREATE | NLM_F_EXCL : 0;
    std::unique_ptr<nl_msg, MsgFree> message(nlmsg_alloc_simple(type, flags));
    if (!message) return -NLE_NOMEM;
    fib_rule_hdr header{};
    header.family = static_cast<std::uint8_t>(family);
    header.action = FR_ACT_TO_TBL;
    header.table = rule.table < 256 ? static_cast<std::uint8_t>(rule.table) : RT_TABLE_UNSPEC;
    if (nlmsg_append(message.get(), &header, sizeof header, NLMSG_ALIGNTO) < 0) return -NLE_NOMEM;
    nl_msg* m = message.get();
    if (nla_put_u32(m, FRA_PRIORITY, rule.priority) < 0 || nla_put_u32(m, FRA_TABLE, rule.table) < 0) {
        return -NLE_NOMEM;
    }
    if (rule.uid) {
        const fib_rule_uid_range range{static_cast<std::uint32_t>(*rule.uid), static_cast<std::uint32_t>(*rule.uid)};
        if (nla_put(m, FRA_UID_RANGE, sizeof range, &range) < 0) return -NLE_NOMEM;
    }
    if (rule.ipProtocol) {
        const fib_rule_port_range port{53, 53};
        if (nla_put_u8(m, FRA_IP_PROTO, *rule.ipProtocol) < 0 || nla_put(m, FRA_DPORT_RANGE, sizeof port, &port) < 0) {
            return -NLE_NOMEM;
        }
    }
    if (rule.suppressDefault && nla_put_u32(m, FRA_SUPPRESS_PREFIXLEN, 0) < 0) return -NLE_NOMEM;
    if (const int error = nl_send_auto(socket, m); error < 0) return error;
    return nl_wait_for_ack(socket);
}

struct RouteFree {
    void operator()(rtnl_route* r) const { rtnl_route_put(r); }
};
struct AddrFree {
    void operator()(nl_addr* a) const { nl_addr_put(a); }
};
struct CacheFree {
    void operator()(nl_cache* c) const { nl_cache_free(c); }
};

// A TUN default (at metric 0), or an unreachable one at `metric`.
void addDefaultRoute(nl_sock* socket, int family, std::uint32_t table, int linkIndex, bool unreachable,
                     std::uint32_t metric = 0) {
    std::unique_ptr<rtnl_route, RouteFree> route(rtnl_route_alloc());
    nl_addr* parsed = nullptr;
    if (const int error = nl_addr_parse("default", family, &parsed); error < 0) {
        throw HostNetworkError("default route", error);
    }
    std::unique_ptr<nl_addr, AddrFree> destination(parsed);
    rtnl_route_set_family(route.get(), static_cast<std::uint8_t>(family));
    rtnl_route_set_table(route.get(), table);
    rtnl_route_set_dst(route.get(), destination.get());
    rtnl_route_set_protocol(route.get(), RTPROT_STATIC);
    rtnl_route_set_priority(route.get(), metric);
    if (unreachable) {
        rtnl_route_set_type(route.get(), RTN_UNREACHABLE);
    } else {
        rtnl_route_set_scope(route.get(), RT_SCOPE_LINK);
        rtnl_nexthop* hop = rtnl_route_nh_alloc();
        rtnl_route_nh_set_ifindex(hop, linkIndex);
        rtnl_route_add_nexthop(route.get(), hop);
    }
    if (const int error = rtnl_route_add(socket, route.get(), NLM_F_CREATE | NLM_F_EXCL); error < 0) {
        throw HostNetworkError(
            std::string(family == AF_INET ? "IPv4" : "IPv6") + " default route of table " + std::to_string(table),
            error);
    }
}

std::string familyName(int family) {
    return family == AF_INET ? "IPv4" : "IPv6";
}

}  // namespace

void install(const Plan& plan) {
    try {
        NetlinkSocket socket;
        for (int family : {AF_INET, AF_INET6}) {
            for (const Rule& rule : rules(plan.table, plan.coreUid)) {
                if (const int error = sendRule(socket.get(), RTM_NEWRULE, family, rule); error < 0) {
                    throw HostNetworkError(familyName(family) + " rule " + std::to_string(rule.priority), error);
                }
            }
        }
        addDefaultRoute(socket.get(), AF_INET, plan.table, plan.linkIndex, false);
        addDefaultRoute(socket.get(), AF_INET, plan.table, plan.linkIndex, true, blockMetric);
        addDefaultRoute(socket.get(), AF_INET6, plan.table, plan.linkIndex, !plan.ipv6);
        if (plan.ipv6) addDefaultRoute(socket.get(), AF_INET6, plan.table, plan.linkIndex, true, blockMetric);
    } catch (...) {
        remove(plan.table, plan.coreUid);
        throw;
    }
}

std::vector<std::string> remove(std::uint32_t table, uid_t coreUid) {
    std::vector<std::string> left;
    try {
        NetlinkSocket socket;
        for (int family : {AF_INET, AF_INET6}) {
            for (const Rule& rule : rules(table, coreUid)) {
                // Every copy (a crashed run may have left one beside ours).
                int error = 0;
                for (int attempt = 0; attempt < 32 && error >= 0; ++attempt) {
                    error = sendRule(socket.get(), RTM_DELRULE, family, rule);
                }
                if (error < 0 && error != -NLE_OBJ_NOTFOUND && error != -NLE_NOADDR) {
                    left.push_back(familyName(family) + " rule " + std::to_string(rule.priority) + ": " +
                                   nl_geterror(error));
                }
            }
        }
        nl_cache* raw = nullptr;
        if (const int error = rtnl_route_alloc_cache(socket.get(), AF_UNSPEC, 0, &raw); error < 0) {
            left.push_back(std::string("routes of table ") + std::to_string(table) + ": " + nl_geterror(error));
            return left;
        }
        std::unique_ptr<nl_cache, CacheFree> cache(raw);
        std::vector<rtnl_route*> doomed;
        for (nl_object* object = nl_cache_get_first(cache.get()); object != nullptr;
             object = nl_cache_get_next(object)) {
            auto* route = reinterpret_cast<rtnl_route*>(object);
            if (rtnl_route_get_table(route) == table) doomed.push_back(route);
        }
        for (rtnl_route* route : doomed) {
            if (const int error = rtnl_route_delete(socket.get(), route, 0); error < 0 && error != -NLE_OBJ_NOTFOUND) {
                left.push_back(std::string("route of table ") + std::to_string(table) + ": " + nl_geterror(error));
            }
        }
    } catch (const HostNetworkError& error) {
        left.push_back(error.what());
    }
    return left;
}

}  // namespace qiv::HostRouting
