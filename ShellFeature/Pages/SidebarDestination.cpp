#include "ShellFeature/Pages/SidebarDestination.h"

#include "CoreKit/WordTable.h"
#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Texts/ShellStrings.h"

namespace qiv {

namespace {

constexpr WordTable<SidebarDestination, 4> destinationWords{{{
    {SidebarDestination::Browser, "browser"},
    {SidebarDestination::Collections, "collections"},
    {SidebarDestination::VPN, "vpn"},
    {SidebarDestination::Me, "me"},
}}};
static_assert(destinationWords.isOneToOne());

}  // namespace

std::string_view toWire(SidebarDestination destination) {
    return destinationWords.word(destination);
}

template <>
std::optional<SidebarDestination> fromWire<SidebarDestination>(std::string_view word) {
    return destinationWords.value(word);
}

QString title(SidebarDestination destination) {
    switch (destination) {
        case SidebarDestination::Browser: return QStringLiteral("Qiv");
        case SidebarDestination::Collections: return ShellStrings::sidebarCollections();
        case SidebarDestination::VPN: return QStringLiteral("VPN");
        case SidebarDestination::Me: return ShellStrings::sidebarMe();
    }
    return {};
}

QString systemImage(SidebarDestination destination) {
    switch (destination) {
        case SidebarDestination::Browser: return QStringLiteral("magnifyingglass");
        case SidebarDestination::Collections: return QStringLiteral("square.on.square");
        case SidebarDestination::VPN: return QStringLiteral("checkmark.shield");
        case SidebarDestination::Me: return QStringLiteral("person");
    }
    return {};
}

int shortcutNumber(SidebarDestination destination) {
    return static_cast<int>(destination) + 1;
}

std::optional<DesignFrame> rootFrame(SidebarDestination destination) {
    switch (destination) {
        case SidebarDestination::Browser: return DesignFrame::M06;
        case SidebarDestination::Collections: return std::nullopt;
        case SidebarDestination::VPN: return DesignFrame::M01;
        case SidebarDestination::Me: return DesignFrame::M21;
    }
    return std::nullopt;
}

QString rootTitle(SidebarDestination destination) {
    if (const std::optional<DesignFrame> root = rootFrame(destination)) {
        if (std::optional<QString> text = title(*root)) return *std::move(text);
    }
    return title(destination);
}

}  // namespace qiv
