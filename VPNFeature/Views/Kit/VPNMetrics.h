#pragma once

namespace qiv {

// The layout numbers of the VPN screens, in points (logical pixels).
struct VPNMetrics {
    // The power ring's layers, outermost first.
    struct RingDiameters {
        double outer;
        double third;
        double second;
        double first;
        double button;
    };

    static constexpr double columnSpacing = 20;
    static constexpr double homeRightColumnWidth = 340;
    static constexpr double nodesRightColumnWidth = 320;
    static constexpr double rightCardSpacing = 16;
    static constexpr double heroPadding = 24;
    static constexpr double heroRadius = 24;
    static constexpr double sideCardRadius = 20;
    static constexpr double sideCardPadding = 18;
    static constexpr double networkCardHeight = 174;
    static constexpr RingDiameters ringDiameters{280, 244, 208, 180, 156};
    // The smallest outer wave a low hero card may draw: the halo narrows, the
    // first ring and the button keep their size.
    static constexpr double ringMinimumOuter = 200;
    static constexpr double nodePillHeight = 46;
    static constexpr double featureCardHeight = 58;
    static constexpr double modalRadius = 24;
};

}  // namespace qiv
