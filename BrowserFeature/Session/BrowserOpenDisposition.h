#pragma once

namespace qiv {

// Where an opened address goes.
enum class BrowserOpenDisposition {
    // Replaces what the active tab shows.
    CurrentTab,
    NewTab,
};

}  // namespace qiv
