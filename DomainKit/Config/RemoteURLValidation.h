#pragma once

#include <QtCore/QUrl>

#include <array>
#include <optional>

namespace qiv {

// What a server-provided address is for; decides whether its host must be on
// an allow list.
enum class RemoteURLPurpose {
    LegalDocument,
    AppUpdate,
    Support,
    DownloadPage,
    Navigate,
    Image,
    Fallback,
    Other,
};

inline constexpr std::array<RemoteURLPurpose, 8> allRemoteURLPurposes{
    RemoteURLPurpose::LegalDocument, RemoteURLPurpose::AppUpdate, RemoteURLPurpose::Support,
    RemoteURLPurpose::DownloadPage,  RemoteURLPurpose::Navigate,  RemoteURLPurpose::Image,
    RemoteURLPurpose::Fallback,      RemoteURLPurpose::Other,
};

// True for Image and Fallback only.
constexpr bool requiresHostAllowlist(RemoteURLPurpose purpose) {
    return purpose == RemoteURLPurpose::Image || purpose == RemoteURLPurpose::Fallback;
}

// Why an address was refused. Declaration order is not the order of the checks.
enum class RemoteURLRejection {
    Empty,
    IllegalCharacters,
    TooLong,
    Malformed,
    SchemeNotAllowed,
    MissingHost,
    EmbeddedCredentials,
    HostNotAllowed,
};

// The outcome of checking one address: exactly one of the two is set.
struct RemoteURLValidation {
    std::optional<QUrl> url;
    std::optional<RemoteURLRejection> rejection;

    static RemoteURLValidation accepted(QUrl url) { return {std::move(url), std::nullopt}; }
    static RemoteURLValidation rejected(RemoteURLRejection why) { return {std::nullopt, why}; }

    bool isAllowed() const { return url.has_value(); }
    bool isEmpty() const { return rejection == RemoteURLRejection::Empty; }

    bool operator==(const RemoteURLValidation&) const = default;
};

}  // namespace qiv
