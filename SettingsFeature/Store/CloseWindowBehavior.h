#pragma once

#include "CoreKit/WireWord.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <string_view>

namespace qiv {

// What closing the main window does.
enum class CloseWindowBehavior {
    KeepInMenuBar,  // "menu_bar": the application goes on in the tray
    Quit,           // "quit"
};

inline constexpr std::array<CloseWindowBehavior, 2> allCloseWindowBehaviors{CloseWindowBehavior::KeepInMenuBar,
                                                                            CloseWindowBehavior::Quit};

std::string_view toWire(CloseWindowBehavior behavior);
template <>
std::optional<CloseWindowBehavior> fromWire<CloseWindowBehavior>(std::string_view word);

// The choice's title in the close-window select.
QString title(CloseWindowBehavior behavior);

}  // namespace qiv
