#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The wire records of support tickets: the ticket pages, the body of a ticket
// write and its reply. Replies are only decoded, the body only encoded.
namespace qiv {

// One message of a ticket.
struct OperationsTicketMessageDTO {
    std::string role;  // "user", "support" or another word, kept as sent
    std::string text;
    Date at{};

    static OperationsTicketMessageDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsTicketMessageDTO&) const = default;
};

// The content of one ticket.
struct OperationsTicketDataDTO {
    std::string title;
    std::string status;  // any word
    std::vector<OperationsTicketMessageDTO> messages;

    static OperationsTicketDataDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsTicketDataDTO&) const = default;
};

// One versioned ticket.
struct OperationsTicketDTO {
    std::string id;
    std::int64_t version{};
    Date updatedAt{};
    OperationsTicketDataDTO data;

    static OperationsTicketDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsTicketDTO&) const = default;
};

// One page of tickets. One bad ticket or message fails the whole page.
struct OperationsTicketPageDTO {
    std::vector<OperationsTicketDTO> items;
    std::string nextCursor;  // empty on the last page

    static OperationsTicketPageDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsTicketPageDTO&) const = default;
};

// The body of a ticket write: a new ticket carries a title and no id, a
// message added to an existing ticket its id and no title.
struct OperationsTicketWriteRequestDTO {
    std::optional<std::string> id;
    std::optional<std::string> title;
    std::string text;

    // The body for one write: with a ticket id the message goes to that ticket
    // and any title given is dropped; without one it opens a ticket titled `title`.
    static OperationsTicketWriteRequestDTO make(std::optional<std::string> ticketId, std::optional<std::string> title,
                                                std::string text);

    // Absent members are left out, never written as null.
    void encode(JSONObjectWriter& writer) const;

    bool operator==(const OperationsTicketWriteRequestDTO&) const = default;
};

// The reply to a ticket write.
struct OperationsTicketWriteResultDTO {
    std::string id;
    std::string status;

    static OperationsTicketWriteResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsTicketWriteResultDTO&) const = default;
};

}  // namespace qiv
