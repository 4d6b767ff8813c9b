#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include "CoreKit/Unicode.h"

#include <QtCore/QString>

#include <algorithm>

namespace qiv {

namespace {

bool holdsForbiddenCharacter(std::string_view text, bool forHostEntry) {
    for (const char32_t scalar : unicode::toScalars(text)) {
        if (ValidateRemoteURLUseCase::isForbiddenCharacter(scalar)) return true;
        if (forHostEntry && (scalar == U'/' || scalar == U':' || scalar == U'@')) return true;
    }
    return false;
}

char validateRemoteURLUseCaseLowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// QUrl drops an empty user part ("https://@host/"), which still counts as one.
bool hasUserPart(const QUrl& url, std::string_view text) {
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return true;
    const std::size_t start = text.find("//");
    if (start == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start + 2);
    return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

}  // namespace

bool ValidateRemoteURLUseCase::isForbiddenCharacter(char32_t scalar) {
    return scalar <= 0x20 || scalar == 0x7F || (scalar >= 0x200B && scalar <= 0x200D) ||
           (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069) || scalar == 0xFEFF;
}

std::string ValidateRemoteURLUseCase::canonicalHost(std::string_view host) {
    std::string canonical = QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())).toLower().toStdString();
    while (!canonical.empty() && canonical.back() == '.') canonical.pop_back();
    return canonical;
}

bool ValidateRemoteURLUseCase::hostIsAllowed(std::string_view host,
                                             const std::optional<std::set<std::string>>& allowedHosts) {
    if (!allowedHosts || allowedHosts->empty()) return false;
    const std::string wanted = canonicalHost(host);
    return std::any_of(allowedHosts->begin(), allowedHosts->end(), [&](const std::string& entry) {
        if (entry.empty() || holdsForbiddenCharacter(entry, /*forHostEntry=*/true)) return false;
        const std::string canonical = canonicalHost(entry);
        return !canonical.empty() && canonical == wanted;
    });
}

RemoteURLValidation ValidateRemoteURLUseCase::operator()(
    std::optional<std::string_view> text, RemoteURLPurpose purpose,
    const std::optional<std::set<std::string>>& allowedHosts) const {
    const std::string trimmed = text ? unicode::trimWhitespace(*text) : std::string();
    if (trimmed.empty()) return RemoteURLValidation::rejected(RemoteURLRejection::Empty);
    if (unicode::utf16Count(trimmed) > maxLength) return RemoteURLValidation::rejected(RemoteURLRejection::TooLong);
    if (holdsForbiddenCharacter(trimmed, /*forHostEntry=*/false)) {
        return RemoteURLValidation::rejected(RemoteURLRejection::IllegalCharacters);
    }

    const QUrl url(QString::fromStdString(trimmed), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return RemoteURLValidation::rejected(RemoteURLRejection::Malformed);

    std::string scheme = url.scheme().toStdString();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), validateRemoteURLUseCaseLowerASCII);
    if (std::find(allowedSchemes.begin(), allowedSchemes.end(), scheme) == allowedSchemes.end()) {
        return RemoteURLValidation::rejected(RemoteURLRejection::SchemeNotAllowed);
    }
    if (url.host().isEmpty()) return RemoteURLValidation::rejected(RemoteURLRejection::MissingHost);
    if (hasUserPart(url, trimmed)) return RemoteURLValidation::rejected(RemoteURLRejection::EmbeddedCredentials);
    if (requiresHostAllowlist(purpose) && !hostIsAllowed(url.host().toStdString(), allowedHosts)) {
        return RemoteURLValidation::rejected(RemoteURLRejection::HostNotAllowed);
    }
    return RemoteURLValidation::accepted(url);
}

}  // namespace qiv
