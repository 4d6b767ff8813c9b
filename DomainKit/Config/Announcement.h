#pragma once

#include <QtCore/QUrl>

#include <optional>
#include <string>

namespace qiv {

// The banner the backend can show above the application's content.
struct Announcement {
    enum class Level {
        Info,
        Warning,
        Critical,
    };

    bool enabled = false;
    Level level = Level::Info;
    std::string text;
    std::optional<QUrl> link;

    static Announcement disabled() { return {}; }

    // Enabled and with some text besides white space.
    bool isVisible() const;

    bool operator==(const Announcement&) const = default;
};

}  // namespace qiv
