#include "QivBrowser/App/Composition/ShellPages.h"

namespace qiv::ShellPages {

ShellPageBuilder combine(std::vector<ShellPageBuilder> builders) {
    std::erase_if(builders, [](const ShellPageBuilder& builder) { return !builder; });
    return
        [builders = std::move(builders)](SidebarDestination destination, std::optional<DesignFrame> frame) -> QWidget* {
            for (const auto& builder : builders) {
                if (QWidget* view = builder(destination, frame)) return view;
            }
            return nullptr;
        };
}

}  // namespace qiv::ShellPages
