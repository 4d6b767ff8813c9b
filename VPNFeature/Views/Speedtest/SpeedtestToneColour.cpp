#include "VPNFeature/Views/Speedtest/SpeedtestToneColour.h"

#include "DesignKit/Tokens/QivColors.h"

namespace qiv {

QivColorToken speedtestToneColour(SpeedtestTone tone) {
    switch (tone) {
        case SpeedtestTone::Secondary: return QivColors::Text::secondary;
        case SpeedtestTone::Success: return QivColors::Text::success;
        case SpeedtestTone::Danger: return QivColors::Text::danger;
        case SpeedtestTone::Warning: return QivColors::Text::warning;
        case SpeedtestTone::Muted: return QivColors::Text::tertiary;
    }
    return QivColors::Text::secondary;
}

}  // namespace qiv
