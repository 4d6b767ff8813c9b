#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "VPNFeature/Presentation/SpeedtestFormat.h"

namespace qiv {

// The text colour of a speed-test tone: the status line's and a history
// row's figures.
QivColorToken speedtestToneColour(SpeedtestTone tone);

}  // namespace qiv
