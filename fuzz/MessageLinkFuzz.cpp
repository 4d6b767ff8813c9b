// Arbitrary text as a notice's link. The parser never fails: blank text gives
// no action and everything else one action; an address handed to the desktop
// is https, and no address it lets through (outside or into the browser)
// lies on this computer or a local network.

#include "DomainKit/Browser/ResolveBrowserInputUseCase.h"
#include "DomainKit/Config/LocalNetworkHost.h"
#include "SettingsFeature/Messages/MessageLink.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string link(reinterpret_cast<const char*>(data), size);
    const std::optional<qiv::MessageLinkAction> action = qiv::MessageLink::action(link);
    if (!action) return 0;
    switch (action->kind()) {
        case qiv::MessageLinkAction::Kind::External:
            if (action->url().scheme() != QStringLiteral("https") || action->url().host().isEmpty() ||
                qiv::LocalNetworkHost::isLocal(action->url())) {
                __builtin_trap();
            }
            break;
        case qiv::MessageLinkAction::Kind::BrowserInput: {
            // The browser reads the text as the address bar does.
            const qiv::BrowserInputResolution resolved =
                qiv::ResolveBrowserInputUseCase{}.resolveInput(action->text().toStdString());
            if (resolved.kind() == qiv::BrowserInputResolution::Kind::OpenURL &&
                qiv::LocalNetworkHost::isLocal(resolved.url())) {
                __builtin_trap();
            }
            break;
        }
        case qiv::MessageLinkAction::Kind::Frame:
        case qiv::MessageLinkAction::Kind::Sidebar: break;
    }
    return 0;
}
