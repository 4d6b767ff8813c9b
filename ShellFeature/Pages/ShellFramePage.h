#pragma once

#include "ShellFeature/Pages/DesignFrame.h"
#include "ShellFeature/Pages/SidebarDestination.h"

#include <optional>

namespace qiv {

// Mixed into a built page that serves several frames as one page. When the
// destination or frame changes, the content area first offers the new pair
// to the page it shows: a page that takes it shows that frame itself and is
// kept, with everything it holds on screen (a toast, its appearance work); a
// page that refuses, or does not mix this in, is built anew. A request to
// build the page again always builds it anew. Main thread.
class ShellFramePage {
public:
    virtual ~ShellFramePage();

    // True when the page now shows `frame` of `destination`; false leaves it
    // as it was, for the content area to replace.
    virtual bool showFrame(SidebarDestination destination, std::optional<DesignFrame> frame) = 0;

protected:
    ShellFramePage() = default;
    ShellFramePage(const ShellFramePage&) = default;
    ShellFramePage& operator=(const ShellFramePage&) = default;
};

}  // namespace qiv
