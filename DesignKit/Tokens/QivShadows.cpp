#include "DesignKit/Tokens/QivShadows.h"

namespace qiv {

#define QIV_SHADOW(member, name, ...)                                  \
    const QivShadowStyle& QivShadows::member() {                       \
        static const QivShadowStyle style{std::vector<QivShadowLayer>{__VA_ARGS__}}; \
        return style;                                                  \
    }
#define QIV_SHADOW_ALIAS(member, name, target)                \
    const QivShadowStyle& QivShadows::member() {              \
        static const QivShadowStyle style = QivShadows::target(); \
        return style;                                         \
    }
#include "DesignKit/Tokens/QivShadows.inc"
#undef QIV_SHADOW
#undef QIV_SHADOW_ALIAS

}  // namespace qiv
