#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <string_view>

// Server-provided addresses to which the client presents a credential (a
// speed-test token, a signed asset address). Beyond the general address check
// they must be https, so the credential never crosses the network in the clear;
// plain http is allowed only to this machine, for a local test backend.
namespace qiv::TokenCarryingURL {

// The address when it passes ValidateRemoteURLUseCase (purpose Other) and is
// https, or http to a loopback host; none otherwise.
std::optional<QUrl> validated(std::string_view text);

// "localhost", "127.0.0.1" or "::1", in any letter case and with trailing dots.
bool isLoopbackHost(const QString& host);

}  // namespace qiv::TokenCarryingURL
