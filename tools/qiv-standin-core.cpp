// A stand-in for the proxy core in tests: takes the TUN descriptor named by
// XRAY_TUN_FD, reads its configuration on stdin and forwards the TUN's IPv4
// TCP and UDP directly through a user-mode network stack (libslirp), so a
// probe through the tunnel reaches a real server. The first outbound chooses
// what it does with traffic ("settings": {"standin": "forward"|"refuse"|"drop"})
// and the local address of its own connections ("sendThrough").
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <libslirp.h>
#include <nlohmann/json.hpp>

namespace {

enum class Mode { Forward, Refuse, Drop };

constexpr std::uint8_t guestMAC[6] = {0x52, 0x54, 0x00, 0x12, 0x34, 0x56};
constexpr std::uint8_t stackMAC[6] = {0x52, 0x55, 0x0a, 0x00, 0x02, 0x02};

struct Timer {
    SlirpTimerCb callback;
    void* opaque;
    std::int64_t expiresMs = -1;
};

struct Core {
    int tun = -1;
    Mode mode = Mode::Forward;
    Slirp* slirp = nullptr;
    std::vector<Timer*> timers;
    std::vector<pollfd> polls;
    std::vector<std::vector<std::uint8_t>> pendingInput;
};

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::uint16_t checksum(const std::uint8_t* data, std::size_t size, std::uint32_t sum = 0) {
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
    if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// A TCP reset answering an IPv4 SYN, as a host with nothing listening would.
void refuse(Core& core, const std::uint8_t* packet, std::size_t size) {
    const std::size_t ipHeader = static_cast<std::size_t>(packet[0] & 0x0f) * 4;
    if (packet[9] != IPPROTO_TCP || size < ipHeader + 20) return;
    const std::uint8_t* tcp = packet + ipHeader;
    if ((tcp[13] & 0x02) == 0) return;  // only a SYN
    std::uint8_t reply[40] = {};
    reply[0] = 0x45;
    reply[3] = 40;
    reply[8] = 64;
    reply[9] = IPPROTO_TCP;
    std::memcpy(reply + 12, packet + 16, 4);
    std::memcpy(reply + 16, packet + 12, 4);
    const std::uint16_t ipSum = checksum(reply, 20);
    reply[10] = ipSum >> 8;
    reply[11] = ipSum & 0xff;
    std::uint8_t* r = reply + 20;
    std::memcpy(r, tcp + 2, 2);
    std::memcpy(r + 2, tcp, 2);
    std::uint32_t sequence;
    std::memcpy(&sequence, tcp + 4, 4);
    sequence = htonl(ntohl(sequence) + 1);
    std::memcpy(r + 8, &sequence, 4);
    r[12] = 5 << 4;
    r[13] = 0x14;  // RST, ACK
    std::uint8_t pseudo[12 + 20];
    std::memcpy(pseudo, reply + 12, 8);
    pseudo[8] = 0;
    pseudo[9] = IPPROTO_TCP;
    pseudo[10] = 0;
    pseudo[11] = 20;
    std::memcpy(pseudo + 12, r, 20);
    const std::uint16_t tcpSum = checksum(pseudo, sizeof pseudo);
    r[16] = tcpSum >> 8;
    r[17] = tcpSum & 0xff;
    (void)!write(core.tun, reply, sizeof reply);
}

ssize_t sendPacket(const void* buffer, size_t length, void* opaque) {
    auto& core = *static_cast<Core*>(opaque);
    const auto* frame = static_cast<const std::uint8_t*>(buffer);
    if (length < 14) return static_cast<ssize_t>(length);
    const int type = frame[12] << 8 | frame[13];
    if (type == 0x0800) {
        (void)!write(core.tun, frame + 14, length - 14);
    } else if (type == 0x0806 && length >= 42 && frame[21] == 1) {
        // The stack asks for the guest's hardware address: the TUN has none,
        // so answer for it (fed back after this call returns).
        std::vector<std::uint8_t> reply(frame, frame + 42);
        std::memcpy(reply.data(), stackMAC, 6);
        std::memcpy(reply.data() + 6, guestMAC, 6);
        reply[21] = 2;
        std::memcpy(reply.data() + 22, guestMAC, 6);
        std::memcpy(reply.data() + 28, frame + 38, 4);
        std::memcpy(reply.data() + 32, frame + 22, 6);
        std::memcpy(reply.data() + 38, frame + 28, 4);
        core.pendingInput.push_back(std::move(reply));
    }
    return static_cast<ssize_t>(length);
}

void guestError(const char* message, void*) {
    std::fprintf(stderr, "standin: %s\n", message);
}
int64_t clockNs(void*) {
    return nowNs();
}
void* timerNew(SlirpTimerCb callback, void* callbackOpaque, void* opaque) {
    auto* timer = new Timer{callback, callbackOpaque};
    static_cast<Core*>(opaque)->timers.push_back(timer);
    return timer;
}
void timerFree(void* timer, void* opaque) {
    auto& timers = static_cast<Core*>(opaque)->timers;
    std::erase(timers, static_cast<Timer*>(timer));
    delete static_cast<Timer*>(timer);
}
void timerMod(void* timer, int64_t expireMs, void*) {
    static_cast<Timer*>(timer)->expiresMs = expireMs;
}
void registerFd(int, void*) {}
void notify(void*) {}

int addPoll(int fd, int events, void* opaque) {
    auto& polls = static_cast<Core*>(opaque)->polls;
    short e = 0;
    if (events & SLIRP_POLL_IN) e |= POLLIN;
    if (events & SLIRP_POLL_OUT) e |= POLLOUT;
    if (events & SLIRP_POLL_PRI) e |= POLLPRI;
    polls.push_back({fd, e, 0});
    return static_cast<int>(polls.size() - 1);
}

int getRevents(int index, void* opaque) {
    const short r = static_cast<Core*>(opaque)->polls[static_cast<std::size_t>(index)].revents;
    int events = 0;
    if (r & POLLIN) events |= SLIRP_POLL_IN;
    if (r & POLLOUT) events |= SLIRP_POLL_OUT;
    if (r & POLLPRI) events |= SLIRP_POLL_PRI;
    if (r & POLLERR) events |= SLIRP_POLL_ERR;
    if (r & POLLHUP) events |= SLIRP_POLL_HUP;
    return events;
}

void input(Core& core, const std::uint8_t* packet, std::size_t size) {
    if (size < 20 || (packet[0] >> 4) != 4) return;  // IPv4 only
    if (core.mode == Mode::Drop) return;
    if (core.mode == Mode::Refuse) {
        refuse(core, packet, size);
        return;
    }
    std::vector<std::uint8_t> frame(14 + size);
    std::memcpy(frame.data(), stackMAC, 6);
    std::memcpy(frame.data() + 6, guestMAC, 6);
    frame[12] = 0x08;
    frame[13] = 0x00;
    std::memcpy(frame.data() + 14, packet, size);
    slirp_input(core.slirp, frame.data(), static_cast<int>(frame.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "version") {
        std::printf("qiv-standin-core 1.0 (libslirp %s)\n", slirp_version_string());
        return 0;
    }
    const char* fdText = std::getenv("XRAY_TUN_FD");
    Core core;
    core.tun = fdText ? std::atoi(fdText) : -1;
    ifreq request{};
    if (core.tun < 0 || ioctl(core.tun, TUNGETIFF, &request) != 0) {
        std::fprintf(stderr, "standin: XRAY_TUN_FD names no TUN descriptor\n");
        return 2;
    }
    const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto config = nlohmann::json::parse(text, nullptr, false);
    if (!config.is_object() || !config.contains("outbounds") || !config["outbounds"].is_array() ||
        config["outbounds"].empty()) {
        std::fprintf(stderr, "standin: the configuration has no outbound\n");
        return 2;
    }
    const auto& outbound = config["outbounds"][0];
    const std::string mode = outbound.value("/settings/standin"_json_pointer, std::string("forward"));
    core.mode = mode == "drop" ? Mode::Drop : mode == "refuse" ? Mode::Refuse : Mode::Forward;
    sockaddr_in outboundAddress{};
    outboundAddress.sin_family = AF_INET;
    const std::string sendThrough = outbound.value("sendThrough", std::string());
    if (!sendThrough.empty() && inet_pton(AF_INET, sendThrough.c_str(), &outboundAddress.sin_addr) != 1) {
        std::fprintf(stderr, "standin: sendThrough is not an IPv4 address\n");
        return 2;
    }
    fcntl(core.tun, F_SETFL, fcntl(core.tun, F_GETFL) | O_NONBLOCK);

    SlirpConfig settings{};
    settings.version = 3;
    settings.in_enabled = true;
    inet_pton(AF_INET, "10.0.2.0", &settings.vnetwork);
    inet_pton(AF_INET, "255.255.255.0", &settings.vnetmask);
    inet_pton(AF_INET, "10.0.2.2", &settings.vhost);
    inet_pton(AF_INET, "10.0.2.15", &settings.vdhcp_start);
    inet_pton(AF_INET, "10.0.2.3", &settings.vnameserver);
    settings.disable_host_loopback = true;
    settings.disable_dns = true;
    settings.outbound_addr = sendThrough.empty() ? nullptr : &outboundAddress;
    SlirpCb callbacks{};
    callbacks.send_packet = sendPacket;
    callbacks.guest_error = guestError;
    callbacks.clock_get_ns = clockNs;
    callbacks.timer_new = timerNew;
    callbacks.timer_free = timerFree;
    callbacks.timer_mod = timerMod;
    callbacks.register_poll_fd = registerFd;
    callbacks.unregister_poll_fd = registerFd;
    callbacks.notify = notify;
    core.slirp = slirp_new(&settings, &callbacks, &core);
    if (core.slirp == nullptr) return 2;
    std::fprintf(stderr, "standin: running (%s) on %s\n", mode.c_str(), request.ifr_name);

    std::vector<std::uint8_t> packet(65536);
    bool fedAddress = false;
    while (true) {
        core.polls.clear();
        core.polls.push_back({core.tun, POLLIN, 0});
        // Right away after an answered address request: the packet it held waits for the next poll.
        uint32_t timeout = fedAddress ? 0 : 1000;
        fedAddress = false;
        slirp_pollfds_fill(core.slirp, &timeout, addPoll, &core);
        const std::int64_t nowMs = nowNs() / 1000000;
        for (const Timer* timer : core.timers) {
            if (timer->expiresMs >= 0) {
                timeout = static_cast<uint32_t>(
                    std::min<std::int64_t>(timeout, std::max<std::int64_t>(0, timer->expiresMs - nowMs)));
            }
        }
        const int ready = poll(core.polls.data(), core.polls.size(), static_cast<int>(timeout));
        if (ready < 0 && errno != EINTR) return 3;
        if (core.polls[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return 0;  // the TUN is gone
        if (core.polls[0].revents & POLLIN) {
            ssize_t n;
            while ((n = read(core.tun, packet.data(), packet.size())) > 0)
                input(core, packet.data(), static_cast<std::size_t>(n));
        }
        slirp_pollfds_poll(core.slirp, ready < 0, getRevents, &core);
        const std::int64_t afterMs = nowNs() / 1000000;
        for (Timer* timer : std::vector<Timer*>(core.timers)) {
            if (timer->expiresMs >= 0 && timer->expiresMs <= afterMs) {
                timer->expiresMs = -1;
                timer->callback(timer->opaque);
            }
        }
        while (!core.pendingInput.empty()) {
            fedAddress = true;
            auto frames = std::move(core.pendingInput);
            core.pendingInput.clear();
            for (const auto& frame : frames) slirp_input(core.slirp, frame.data(), static_cast<int>(frame.size()));
        }
    }
}
