#pragma once

#include <chrono>
#include <string>

namespace qiv::test {

// A plain HTTP GET for tests: the status code, or a negative errno
// (-ETIMEDOUT when the limit passed, -ENETUNREACH, -ECONNREFUSED ...).
// Works for both families; "[v6]" literals are not needed: pass the bare address.
// `source`, when given, is the local address the request leaves from (an
// IPv4 address), so the far side can tell it apart.
int httpGet(const std::string& address, int port, const std::string& path, std::chrono::milliseconds limit,
            const std::string& source = {});

// One DNS question for an A record over UDP; the first answer's address, or
// "error:<errno>" when nothing came back in time.
std::string dnsQuery(const std::string& server, const std::string& name, std::chrono::milliseconds limit,
                     const std::string& source = {});

}  // namespace qiv::test
