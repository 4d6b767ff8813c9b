#pragma once

#include "DomainKit/Operations/OperationsFailure.h"

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace qiv {

// What the support centre's paged lists (questions, tickets) set up alike:
// a page's failure reads as the server's message, else `fallback`, and says
// nothing for a quiet one; a further page's failure goes to the toast. Each
// list adds what is its own to the rules this returns.
struct SupportListPaging {
    static std::optional<QString> failureText(const std::exception_ptr& error, const QString& fallback) {
        if (OperationsFailure::isQuiet(error)) return std::nullopt;
        return QString::fromStdString(OperationsFailure::message(error, fallback.toStdString()));
    }

    // `toast` is called when a further page failed, with its text.
    template <class Rules, class Fetch>
    static Rules rules(Fetch fetch, const QString& fallback, std::function<void(QString)> toast) {
        Rules rules;
        rules.fetch = std::move(fetch);
        rules.firstFailed = [fallback](const std::exception_ptr& error) { return failureText(error, fallback); };
        rules.moreFailed = rules.firstFailed;
        rules.moreFailedIn = [toast = std::move(toast)](auto&, QString text) { toast(std::move(text)); };
        return rules;
    }
};

}  // namespace qiv
