#include "VPNSystem/SpeedTest/NetworkPathObserver.h"

#include "VPNKit/Health/NetlinkPathChangeSource.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace qiv {
namespace {

constexpr unsigned long pathInterfaceUp = 0x1;        // IFF_UP
constexpr unsigned long pathRouteUp = 0x1;            // RTF_UP
constexpr unsigned long pathRouteReject = 0x200;      // RTF_REJECT
constexpr int pathLoopbackType = 772;                 // ARPHRD_LOOPBACK
constexpr int pathEthernetType = 1;                   // ARPHRD_ETHER

std::string pathFileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<unsigned long> pathNumber(const std::string& text, int base) {
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, base);
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string pathInterfaceType(const std::filesystem::path& folder) {
    std::error_code error;
    const auto type = pathNumber(pathFileText(folder / "type"), 10);
    if (type == static_cast<unsigned long>(pathLoopbackType)) return "loopback";
    if (std::filesystem::exists(folder / "wireless", error) || std::filesystem::exists(folder / "phy80211", error))
        return "wireless";
    if (pathFileText(folder / "uevent").find("DEVTYPE=wwan") != std::string::npos) return "wwan";
    if (type == static_cast<unsigned long>(pathEthernetType) && std::filesystem::exists(folder / "device", error))
        return "wired";
    return "other";
}

// Interfaces that carry a usable default route, from the two route tables.
std::set<std::string> pathDefaultRouteInterfaces(const std::string& ipv4Routes, const std::string& ipv6Routes) {
    std::set<std::string> out;
    std::istringstream v4(ipv4Routes);
    std::string line;
    std::getline(v4, line);  // the heading
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refs, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
        const auto flagBits = pathNumber(flags, 16);
        if (destination == "00000000" && mask == "00000000" && flagBits && (*flagBits & pathRouteUp) &&
            !(*flagBits & pathRouteReject))
            out.insert(iface);
    }
    std::istringstream v6(ipv6Routes);
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >> flags >>
              iface))
            continue;
        const auto flagBits = pathNumber(flags, 16);
        if (destination == std::string(32, '0') && prefix == "00" && flagBits && (*flagBits & pathRouteUp) &&
            !(*flagBits & pathRouteReject))
            out.insert(iface);
    }
    return out;
}

}  // namespace

PathSignature PathSignature::read(const std::filesystem::path& sysClassNet, const std::string& ipv4Routes,
                                  const std::string& ipv6Routes) {
    const std::set<std::string> routed = pathDefaultRouteInterfaces(ipv4Routes, ipv6Routes);
    std::vector<std::pair<std::string, std::string>> up;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysClassNet, error)) {
        const std::string name = entry.path().filename().string();
        const auto flags = pathNumber(pathFileText(entry.path() / "flags"), 16);
        if (!flags || !(*flags & pathInterfaceUp)) continue;
        // Up and with a carrier; loopback and tunnels say "unknown".
        const std::string state = pathFileText(entry.path() / "operstate");
        if (!state.starts_with("up") && !state.starts_with("unknown")) continue;
        up.emplace_back(name, pathInterfaceType(entry.path()));
    }
    // The folder lists in no fixed order.
    std::sort(up.begin(), up.end());
    PathSignature signature{unsatisfied, {}};
    for (const auto& [name, type] : up) {
        signature.interfaces.push_back(name + ":" + type);
        if (type != "loopback" && routed.contains(name)) signature.status = satisfied;
    }
    return signature;
}

PathSignature PathSignature::readSystem() {
    return read("/sys/class/net", pathFileText("/proc/net/route"), pathFileText("/proc/net/ipv6_route"));
}

NetworkPathObserver::NetworkPathObserver(Reader reader, Sleeper& sleeper)
    : reader_(std::move(reader)), sleeper_(sleeper) {}

NetworkPathObserver::~NetworkPathObserver() = default;

std::shared_ptr<NetworkPathObserver> NetworkPathObserver::live(Sleeper& sleeper) {
    auto observer = std::make_shared<NetworkPathObserver>([] { return PathSignature::readSystem(); }, sleeper);
    observer->source_ = std::make_unique<NetlinkPathChangeSource>([raw = observer.get()] { raw->refresh(); });
    observer->source_->start();
    observer->refresh();
    return observer;
}

bool NetworkPathObserver::isChange(const std::optional<PathSignature>& previous, const PathSignature& next) {
    // The first look is the baseline.
    if (!previous) return false;
    return previous->status != next.status || previous->interfaces != next.interfaces;
}

void NetworkPathObserver::refresh() {
    PathSignature next = reader_();
    const bool changed = isChange(signature_, next);
    signature_ = std::move(next);
    if (!changed) return;
    // A copy: a listener's end may change the table.
    const auto listeners = *listeners_;
    for (const auto& [id, stream] : listeners) stream.yield(std::monostate{});
}

QCoro::Task<std::optional<bool>> NetworkPathObserver::isAvailable(CancelToken token) {
    for (int attempt = 0; attempt < availabilityAttempts; ++attempt) {
        if (signature_) co_return signature_->status == PathSignature::satisfied;
        // A pause cut short changes nothing: the next look decides.
        (void)co_await sleeper_.sleepQuietly(availabilityPause, token);
    }
    if (signature_) co_return signature_->status == PathSignature::satisfied;
    co_return std::nullopt;
}

NetworkPathObserver::Changes NetworkPathObserver::changes() {
    const Changes stream(Changes::Buffering::unbounded());
    const std::uint64_t id = nextListener_++;
    listeners_->emplace(id, stream);
    stream.onTermination([weak = std::weak_ptr(listeners_), id] {
        if (auto listeners = weak.lock()) listeners->erase(id);
    });
    return stream;
}

}  // namespace qiv
