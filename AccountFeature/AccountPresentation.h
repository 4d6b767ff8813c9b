#pragma once

#include "DomainKit/DomainError.h"

#include <QtCore/QString>

namespace qiv {

// Display texts the account screens derive from the account domain's values.
// Pure: no state, no configuration, no failure. So far the error texts and the
// failed first sign-in.
struct AccountPresentation {
    struct StartupFailure {
        QString title;
        QString message;
        bool operator==(const StartupFailure&) const = default;
    };

    // The error's message for the account pages: the backend's "手机" reads
    // "电脑" here, and a few failures have wording of their own.
    static QString userMessage(const DomainError& error);
    // The title, by the kind of failure, and the message of a failed first sign-in.
    static StartupFailure startupFailure(const DomainError& error);
};

}  // namespace qiv
