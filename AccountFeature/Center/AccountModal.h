#pragma once

#include "DomainKit/Account/Device.h"

#include <optional>
#include <utility>

namespace qiv {

// The one dialog over the account pages: which one, and for a device's
// sign-out the device it concerns.
struct AccountModal {
    enum class Kind {
        ConfirmKick,
        BindEmail,
        ChangePassword,
        ConfirmLogout,
        RequireBindEmail,
        ConfirmDelete,
        ConfirmDeleteFinal,
    };
    Kind kind{};
    std::optional<Device> device;  // ConfirmKick only

    static AccountModal of(Kind kind) { return AccountModal{kind, std::nullopt}; }
    static AccountModal confirmKick(Device device) { return AccountModal{Kind::ConfirmKick, std::move(device)}; }
    bool operator==(const AccountModal&) const = default;
};

}  // namespace qiv
