#include "SettingsFeature/Support/SupportPageToast.h"

#include "SettingsFeature/Support/SupportCenterModel.h"
#include "SettingsFeature/Support/SupportChatModel.h"

namespace qiv {

std::optional<QString> SupportPageToast::current(const SupportCenterModel& center, const SupportChatModel& chat) {
    if (center.toast()) return center.toast();
    return chat.toast();
}

void SupportPageToast::consume(SupportCenterModel& center, SupportChatModel& chat) {
    if (center.toast()) {
        center.consumeToast();
    } else {
        chat.consumeToast();
    }
}

}  // namespace qiv
