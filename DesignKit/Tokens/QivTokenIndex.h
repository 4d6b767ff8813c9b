#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivCornerRadii.h"
#include "DesignKit/Tokens/QivGradientToken.h"
#include "DesignKit/Tokens/QivShadowStyle.h"
#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QString>

#include <map>
#include <string_view>

// Every token by the design source's dotted name ("colors.text.primary"),
// made from the same tables as the members, so the two cannot disagree; a
// name twice in the tables fails the build. A lookup takes the exact name.
// Each dictionary is made on its first read, safe from any thread, and never
// changes afterwards.
namespace qiv::QivTokenIndex {

// The design-source snapshot all the tables were generated from.
inline constexpr std::string_view sourceSnapshotVersion = "2399026684639120949";

const std::map<QString, QivColorToken>& colors();
const std::map<QString, QivGradientToken>& gradients();
const std::map<QString, QivTextStyle>& textStyles();
const std::map<QString, double>& numbers();
const std::map<QString, QivCornerRadii>& corners();
const std::map<QString, QivShadowStyle>& shadows();

}  // namespace qiv::QivTokenIndex
