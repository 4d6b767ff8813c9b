#pragma once

#include "CoreKit/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qiv {

// One message of a support ticket.
struct OperationsTicketMessage {
    // Who wrote the message. The server may add authors later; such a word is
    // kept as it came so nothing is lost.
    class Role {
    public:
        enum class Kind { User, Support, Other };

        static Role user() { return Role(Kind::User, {}); }
        static Role support() { return Role(Kind::Support, {}); }
        static Role other(std::string word) { return Role(Kind::Other, std::move(word)); }
        // "user" and "support" exactly; every other word, capitalised forms
        // included, is kept as Other.
        static Role fromWire(std::string_view word) {
            if (word == "user") return user();
            if (word == "support") return support();
            return other(std::string(word));
        }

        Kind kind() const { return kind_; }
        // The word an `Other` role carries; empty for the other kinds.
        const std::string& otherWord() const { return word_; }

        bool operator==(const Role&) const = default;

    private:
        Role(Kind kind, std::string word) : kind_(kind), word_(std::move(word)) {}

        Kind kind_;
        std::string word_;
    };

    Role role = Role::user();
    std::string text;
    Date at{};

    bool operator==(const OperationsTicketMessage&) const = default;
};

// One support ticket with its whole conversation.
struct OperationsTicket {
    std::string id;
    std::int64_t version = 0;
    Date updatedAt{};
    std::string title;
    std::string status;  // the server's word: "resolved", "pending" or another
    std::vector<OperationsTicketMessage> messages;

    bool operator==(const OperationsTicket&) const = default;
};

}  // namespace qiv
