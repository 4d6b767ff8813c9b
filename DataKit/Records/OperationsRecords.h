#pragma once

#include "CoreKit/JSONCoding.h"
#include "CoreKit/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The wire records of operations content (notices, FAQs, campaigns) and of
// marking a notice read. All are replies and only ever decoded.
namespace qiv {

// The content of one item.
struct OperationsContentDataDTO {
    std::string title;
    std::string body;
    std::string status;  // any word; required on the wire, meaningless to the app
    std::optional<Date> startsAt;
    std::optional<Date> endsAt;
    std::optional<std::int64_t> sort;
    std::optional<std::string> link;  // in-app or web link, taken as sent
    std::optional<bool> read;
    std::optional<std::int64_t> rewardDays;
    std::optional<std::string> category;  // a notice category word, taken as sent

    static OperationsContentDataDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsContentDataDTO&) const = default;
};

// One versioned notice, FAQ or campaign.
struct OperationsContentItemDTO {
    std::string id;
    std::int64_t version{};
    Date updatedAt{};
    OperationsContentDataDTO data;

    static OperationsContentItemDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsContentItemDTO&) const = default;
};

// One page of one kind of content. One bad item fails the whole page.
struct OperationsContentPageDTO {
    std::vector<OperationsContentItemDTO> items;
    std::string nextCursor;  // empty on the last page

    static OperationsContentPageDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsContentPageDTO&) const = default;
};

// The reply to marking a notice read.
struct OperationsNoticeReadResultDTO {
    bool read{};

    static OperationsNoticeReadResultDTO decode(const JSONObjectReader& reader);

    bool operator==(const OperationsNoticeReadResultDTO&) const = default;
};

}  // namespace qiv
