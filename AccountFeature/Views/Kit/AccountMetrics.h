#pragma once

#include <QtCore/QSize>

namespace qiv {

// The layout numbers of the account screens, in points (logical pixels).
struct AccountMetrics {
    static constexpr double cardRadius = 20;
    static constexpr double cardPadding = 20;
    static constexpr double cardSpacing = 16;
    static constexpr double profileHeaderHeight = 120;
    static constexpr double profileHeaderRadius = 24;
    static constexpr double profileAvatarSize = 72;
    static constexpr double entryCardHeight = 74;
    static constexpr double entryCardRadius = 18;
    static constexpr double entryGridSpacing = 12;
    static constexpr double entryIconSize = 42;
    static constexpr double securityLeftWidth = 550;
    static constexpr double securityRightWidth = 420;
    static constexpr double columnSpacing = 20;
    static constexpr double rowHeight = 66;
    static constexpr double rowIconSize = 36;
    static constexpr double fieldHeight = 46;
    static constexpr double fieldRadius = 12;
    // The primary buttons of the login window.
    static constexpr double buttonHeight = 48;
    static constexpr QSize loginWindowSize{900, 600};
    static constexpr double loginBrandWidth = 380;
    static constexpr double loginFormInset = 56;
    static constexpr double modalWidth = 420;
    static constexpr double modalRadius = 24;

    // The buttons of the bind e-mail and change password dialogs and of the session gate.
    static constexpr double dialogButtonHeight = 44;
    // Both buttons of the confirmation dialog; the danger button is always this high.
    static constexpr double confirmButtonHeight = 42;
};

}  // namespace qiv
