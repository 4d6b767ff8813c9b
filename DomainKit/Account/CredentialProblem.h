#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qiv {

// What the credential rules found wrong with a typed form, and the field it
// concerns, so a form puts the problem under its field without reading its text.
struct CredentialProblem {
    enum class Field {
        Email,
        Password,  // the password and its confirmation
        Code,      // the e-mailed verification code
    };

    enum class Reason {
        EmailMissing,
        EmailTooLong,
        EmailMalformed,
        PasswordMissing,
        PasswordTooLong,
        PasswordLength,
        PasswordComposition,
        PasswordsDiffer,
        CodeInvalid,
    };

    Field field;
    Reason reason;

    // The problem of that reason, with the field it belongs to.
    static CredentialProblem of(Reason reason);
    // Every problem the rules can report, in the order of Reason.
    static const std::array<CredentialProblem, 9>& all();
    // The problem whose text this is: the server sends these texts back as they are.
    static std::optional<CredentialProblem> fromText(std::string_view text);

    // The text shown to the user under the field.
    std::string text() const;

    bool operator==(const CredentialProblem&) const = default;
};

}  // namespace qiv
