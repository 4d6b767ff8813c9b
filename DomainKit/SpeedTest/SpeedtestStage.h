#pragma once

namespace qiv {

// Where a running speed test stands. Declaration order is the order a run
// goes through them.
enum class SpeedtestStage {
    Connecting,
    Loss,
    Download,
    Upload,
    Completed,
};

}  // namespace qiv
