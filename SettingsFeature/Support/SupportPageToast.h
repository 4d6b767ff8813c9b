#pragma once

#include <QtCore/QString>

#include <optional>

namespace qiv {

class SupportCenterModel;
class SupportChatModel;

// The one toast the support centre page shows: the support centre's when it
// has one, else the chat's. Ending it clears only the toast that was shown,
// so the chat's waiting toast is shown next instead of being lost.
struct SupportPageToast {
    static std::optional<QString> current(const SupportCenterModel& center, const SupportChatModel& chat);
    static void consume(SupportCenterModel& center, SupportChatModel& chat);
};

}  // namespace qiv
