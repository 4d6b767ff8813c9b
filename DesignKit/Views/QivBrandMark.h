#pragma once

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivPathCommand.h"

#include <vector>

// The product's mark on its 512-unit canvas: a plate with rounded corners and
// the white letter over it.
namespace qiv::QivBrandMark {

inline constexpr double canvas = 512;
inline constexpr double cornerRadius = 90;
inline constexpr QivColorToken plate = QivColors::Brand::primary;

// Closed straight-edged subpaths (move, line, horizontal, close): three
// slanted speed bars and the italic initial with its counter, within x 74 to
// 439 and y 121 to 391. Filled even-odd, so the counter stays open. Made on
// first read, safe from any thread.
const std::vector<QivPathCommand>& letter();

}  // namespace qiv::QivBrandMark
