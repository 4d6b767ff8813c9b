#pragma once

#include "CoreKit/WireWord.h"

#include <optional>
#include <string_view>

namespace qiv {

// The window a page lives in.
enum class DesignFrameWindow {
    Main,        // "main"
    Login,       // "login"
    Onboarding,  // "onboarding"
    MenuBar,     // "menuBar"
};

std::string_view toWire(DesignFrameWindow window);
template <>
std::optional<DesignFrameWindow> fromWire<DesignFrameWindow>(std::string_view word);

}  // namespace qiv
