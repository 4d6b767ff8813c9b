#pragma once

namespace qiv::ShellWindowID {

// The identifier of the main window, by which the menus and the presenter ask for it.
inline constexpr const char* main = "main";

}  // namespace qiv::ShellWindowID
