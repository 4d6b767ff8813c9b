#pragma once

#include <QtCore/QSize>

namespace qiv {

// The sizes of the authorization guide's own window, in pixels.
struct AuthorizationGuideMetrics {
    static constexpr QSize windowSize{900, 600};
    static constexpr int stepsWidth = 300;  // 299 and the 1-pixel separator
    static constexpr int stepHeight = 58;
    static constexpr int stepsTop = 124;  // header: 52 above, 62 high, 10 below
    static constexpr int contentInset = 56;
    static constexpr QSize buttonSize{280, 46};
    static constexpr QSize illustrationSize{270, 235};
};

}  // namespace qiv
