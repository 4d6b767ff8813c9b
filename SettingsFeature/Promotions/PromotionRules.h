#pragma once

#include "CoreKit/Types.h"
#include "DomainKit/Promotions/Promotion.h"
#include "ShellFeature/Pages/DesignFrame.h"

#include <QtCore/QUrl>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qiv {

// The promotion flow's pure rules: placements and their caps, the day a
// display counts on, how long a promotion stays, where its link leads and
// how the server's shortcuts become the browser's. No state, no input or
// output.
struct PromotionRules {
    PromotionRules() = delete;

    static constexpr std::string_view splash = "splash";
    static constexpr std::string_view popup = "popup";
    static constexpr std::string_view launchTrigger = "launch";
    static constexpr std::string_view foregroundTrigger = "foreground";

    // A placement's own caps, which a promotion can only tighten.
    struct Caps {
        std::int64_t dailyMax;
        std::int64_t minIntervalMinutes;
    };
    static constexpr Caps splashCaps{2, 60};
    static constexpr Caps popupCaps{3, 15};
    // The caps of `placement` ("splash" or "popup"); none for another word.
    static std::optional<Caps> placementCaps(std::string_view placement);
    // The smaller daily maximum and the longer interval of the two.
    static Caps tightened(const Caps& placement, const PromotionFrequency& frequency);

    // The calendar day in UTC+8 ("2024-01-02"), on which a display counts.
    static std::string dayKey(Date now);

    // How long a promotion stays: 10 s without a value, else the value
    // clamped to 3 to 10 s.
    static std::chrono::seconds displayTime(std::optional<std::int64_t> durationSec);

    // The page a link's route names (exact, case-sensitive); none for any other.
    static std::optional<DesignFrame> routePage(std::string_view route);

    // What a promotion's link can open: an https address (the remote-address
    // check passed) for the type "url", a page of the route table for "route".
    struct Link {
        std::optional<QUrl> url;
        std::optional<DesignFrame> page;
        bool usable = false;
        bool operator==(const Link&) const = default;
    };
    static Link link(const PromotionLink& link);

    // Stable, ascending `sort`.
    static std::vector<Promotion> bySort(std::vector<Promotion> ads);

    // A new-tab shortcut for the browser.
    struct Shortcut {
        std::string title;
        QUrl url;
        bool operator==(const Shortcut&) const = default;
    };
    // The server's shortcuts for the browser: ordered by `sort`, then `id`
    // (stable), those whose address parses, title as sent; the browser
    // session does the remaining checks.
    static std::vector<Shortcut> browserShortcuts(std::vector<PromotionShortcut> shortcuts);
};

}  // namespace qiv
