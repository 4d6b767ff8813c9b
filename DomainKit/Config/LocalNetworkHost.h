#pragma once

#include <QtCore/QUrl>

#include <string_view>

// Hosts that lie on this computer or on a network it is part of, not on the
// public internet: an address from outside (a notice, a page, a server) that
// names one of them would reach a router's admin page, a printer or a local
// service with the user's own standing, so such addresses are refused where
// outside input is followed. One rule for every caller.
namespace qiv::LocalNetworkHost {

// True for:
// - the names "localhost", "*.localhost", "*.local" (multicast DNS) and
//   "*.home.arpa", in any letter case, with or without trailing dots;
// - IPv4 addresses as browsers read a host: percent-decoded and mapped to
//   ASCII first, one to four parts each decimal, octal after a leading 0 or
//   hexadecimal after 0x ("0x" alone is 0), the last part filling the bytes
//   left ("127.1", "0x7f000001", "2130706433", "127.0x.0x.1", "0x.0x.0x.0x"),
//   one trailing dot or more dropped, in 0.0.0.0/8 (this
//   network), 10/8, 172.16/12, 192.168/16 (private), 100.64/10 (shared),
//   127/8 (loopback), 169.254/16 (link-local), 224/4 (multicast) and 240/4
//   (reserved, broadcast);
// - IPv6 addresses, with or without brackets and a zone ("%eth0"): :: and ::1,
//   fe80::/10 (link-local), fec0::/10 (site-local), fc00::/7 (unique local),
//   ff00::/8 (multicast), and the IPv4 address that ::ffff:a.b.c.d (mapped),
//   ::a.b.c.d (compatible) or 64:ff9b::a.b.c.d (translated) carries, by the
//   IPv4 rule.
// False for every other host, also the empty one, and for a host whose last
// part is a number but which is no valid address ("1.2.3.256", "1.2.3.4.5",
// "09"): browsers open no such address. Pure; any thread.
bool isLocal(std::string_view host);

// The rule for the URL's host (false without one).
bool isLocal(const QUrl& url);

}  // namespace qiv::LocalNetworkHost
