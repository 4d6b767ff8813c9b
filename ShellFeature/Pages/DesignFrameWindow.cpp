#include "ShellFeature/Pages/DesignFrameWindow.h"

#include "CoreKit/WordTable.h"

namespace qiv {

namespace {

constexpr WordTable<DesignFrameWindow, 4> windowWords{{{
    {DesignFrameWindow::Main, "main"},
    {DesignFrameWindow::Login, "login"},
    {DesignFrameWindow::Onboarding, "onboarding"},
    {DesignFrameWindow::MenuBar, "menuBar"},
}}};
static_assert(windowWords.isOneToOne());

}  // namespace

std::string_view toWire(DesignFrameWindow window) {
    return windowWords.word(window);
}

template <>
std::optional<DesignFrameWindow> fromWire<DesignFrameWindow>(std::string_view word) {
    return windowWords.value(word);
}

}  // namespace qiv
