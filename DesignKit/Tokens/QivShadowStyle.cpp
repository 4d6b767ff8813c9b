#include "DesignKit/Tokens/QivShadowStyle.h"

namespace qiv {

size_t qHash(const QivShadowStyle& style, size_t seed) noexcept {
    for (const QivShadowLayer& layer : style.layers) {
        seed = qHashMulti(seed, layer.x, layer.y, layer.blur, layer.spread, layer.color.rgba, layer.inner);
    }
    return seed;
}

}  // namespace qiv
