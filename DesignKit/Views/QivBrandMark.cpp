#include "DesignKit/Views/QivBrandMark.h"

namespace qiv {

const std::vector<QivPathCommand>& QivBrandMark::letter() {
    using namespace QivPath;
    // Drawn upright and slanted by a fifth of the height above or below the
    // middle of the canvas; the tail of the initial is part of its outline.
    static const std::vector<QivPathCommand> commands{
        Move{112, 176}, Horizontal{192}, Line{186.4, 204}, Horizontal{106.4}, Close{}, Move{82.8, 242},
        Horizontal{174.8}, Line{169.2, 270}, Horizontal{77.2}, Close{}, Move{85.6, 308}, Horizontal{157.6},
        Line{152, 336}, Horizontal{80}, Close{}, Move{287, 121}, Horizontal{383}, Line{434.2, 185},
        Line{411.8, 297}, Line{335, 361}, Line{385, 391}, Horizontal{345}, Line{295, 361}, Horizontal{239},
        Line{187.8, 297}, Line{210.2, 185}, Close{}, Move{300.2, 175}, Horizontal{348.2}, Line{375.4, 209},
        Line{362.6, 273}, Line{321.8, 307}, Horizontal{273.8}, Line{246.6, 273}, Line{259.4, 209}, Close{},
    };
    return commands;
}

}  // namespace qiv
