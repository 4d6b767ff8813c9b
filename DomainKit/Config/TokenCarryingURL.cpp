#include "DomainKit/Config/TokenCarryingURL.h"

#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

namespace qiv::TokenCarryingURL {

std::optional<QUrl> validated(std::string_view text) {
    auto validation = ValidateRemoteURLUseCase{}(text, RemoteURLPurpose::Other);
    if (!validation.url) return std::nullopt;
    const QUrl& url = *validation.url;
    // QUrl keeps schemes in lower case; the general check allowed only http(s).
    if (url.scheme() == QLatin1String("https")) return url;
    if (isLoopbackHost(url.host())) return url;
    return std::nullopt;
}

bool isLoopbackHost(const QString& host) {
    const std::string canonical = ValidateRemoteURLUseCase::canonicalHost(host.toStdString());
    return canonical == "localhost" || canonical == "127.0.0.1" || canonical == "::1";
}

}  // namespace qiv::TokenCarryingURL
