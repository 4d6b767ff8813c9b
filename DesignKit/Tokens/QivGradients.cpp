#include "DesignKit/Tokens/QivGradients.h"

namespace qiv {

#define QIV_GRADIENT(member, name, startX, startY, endX, endY, widthX, widthY, ...)                    \
    const QivGradientToken& QivGradients::member() {                                                  \
        static const QivGradientToken token{{__VA_ARGS__}, {startX, startY}, {endX, endY}, {widthX, widthY}}; \
        return token;                                                                                  \
    }
#define QIV_GRADIENT_COPY(group, member, name, source)        \
    const QivGradientToken& group::member() {                 \
        static const QivGradientToken token = QivGradients::source(); \
        return token;                                         \
    }
#include "DesignKit/Tokens/QivGradients.inc"
#undef QIV_GRADIENT
#undef QIV_GRADIENT_COPY

}  // namespace qiv
