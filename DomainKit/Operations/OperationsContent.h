#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Operations/OperationsNoticeCategory.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qiv {

// One notice, FAQ or campaign as the support centre and the messages and
// invitation pages show it.
struct OperationsContent {
    std::string id;
    std::int64_t version = 0;
    Date updatedAt{};
    std::string title;
    std::string body;
    std::optional<Date> startsAt;
    std::optional<Date> endsAt;
    std::optional<std::int64_t> sort;
    std::optional<std::string> link;  // an in-app or web link, as the server wrote it
    std::optional<bool> read;         // absent when the server did not say, which is not "unread"
    std::optional<std::int64_t> rewardDays;
    OperationsNoticeCategory category = OperationsNoticeCategory::System;

    // The same item, read.
    OperationsContent markedRead() const {
        OperationsContent copy = *this;
        copy.read = true;
        return copy;
    }

    bool operator==(const OperationsContent&) const = default;
};

}  // namespace qiv
