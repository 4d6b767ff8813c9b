#include "SettingsFeature/Promotions/PromotionRules.h"

#include "DomainKit/Config/LocalNetworkHost.h"
#include "DomainKit/Config/ValidateRemoteURLUseCase.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace qiv {

std::optional<PromotionRules::Caps> PromotionRules::placementCaps(std::string_view placement) {
    if (placement == splash) return splashCaps;
    if (placement == popup) return popupCaps;
    return std::nullopt;
}

PromotionRules::Caps PromotionRules::tightened(const Caps& placement, const PromotionFrequency& frequency) {
    return {std::min(frequency.dailyMax, placement.dailyMax),
            std::max(frequency.minIntervalMinutes, placement.minIntervalMinutes)};
}

std::string PromotionRules::dayKey(Date now) {
    using namespace std::chrono;
    // Far outside the calendar the shift cannot overflow the day count.
    const auto shifted = floor<days>(time_point_cast<milliseconds>(now) + hours(8));
    const year_month_day day{sys_days(shifted)};
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02u", int(day.year()), unsigned(day.month()),
                  unsigned(day.day()));
    return text.data();
}

std::chrono::seconds PromotionRules::displayTime(std::optional<std::int64_t> durationSec) {
    if (!durationSec) return std::chrono::seconds(10);
    return std::chrono::seconds(std::clamp<std::int64_t>(*durationSec, 3, 10));
}

std::optional<DesignFrame> PromotionRules::routePage(std::string_view route) {
    static constexpr std::array<std::pair<std::string_view, DesignFrame>, 7> table{{
        {"home", DesignFrame::M01},
        {"nodes", DesignFrame::M03},
        {"speedtest", DesignFrame::M14},
        {"messages", DesignFrame::M15},
        {"support", DesignFrame::M16},
        {"me", DesignFrame::M21},
        {"invite", DesignFrame::M22},
    }};
    for (const auto& [name, page] : table) {
        if (name == route) return page;
    }
    return std::nullopt;
}

PromotionRules::Link PromotionRules::link(const PromotionLink& link) {
    Link result;
    if (link.url) result.url = ValidateRemoteURLUseCase{}(*link.url, RemoteURLPurpose::Navigate).url;
    // As with a notice's link: an advert may not send the user to this
    // computer or its local network (a router's admin page, a local service).
    if (result.url && LocalNetworkHost::isLocal(*result.url)) result.url.reset();
    if (link.route) result.page = routePage(*link.route);
    if (link.type == "url") {
        result.usable = result.url && result.url->scheme().toLower() == QStringLiteral("https");
    } else if (link.type == "route") {
        result.usable = result.page.has_value();
    }
    return result;
}

std::vector<Promotion> PromotionRules::bySort(std::vector<Promotion> ads) {
    std::stable_sort(ads.begin(), ads.end(),
                     [](const Promotion& a, const Promotion& b) { return a.sort < b.sort; });
    return ads;
}

std::vector<PromotionRules::Shortcut> PromotionRules::browserShortcuts(std::vector<PromotionShortcut> shortcuts) {
    std::stable_sort(shortcuts.begin(), shortcuts.end(),
                     [](const PromotionShortcut& a, const PromotionShortcut& b) {
                         if (a.sort != b.sort) return a.sort < b.sort;
                         return a.id < b.id;
                     });
    std::vector<Shortcut> result;
    for (const auto& shortcut : shortcuts) {
        const QUrl url(QString::fromStdString(shortcut.url), QUrl::StrictMode);
        if (shortcut.url.empty() || !url.isValid()) continue;
        result.push_back(Shortcut{shortcut.title, url});
    }
    return result;
}

}  // namespace qiv
