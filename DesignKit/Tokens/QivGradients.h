#pragma once

#include "DesignKit/Tokens/QivGradientToken.h"

// Every gradient token, made on its first read (safe from any thread):
// QivGradients::primary() and so on, and the three gradient members of
// QivColors::Components, each a copy of a QivGradients member.
namespace qiv {
namespace QivGradients {
#define QIV_GRADIENT(member, name, ...) const QivGradientToken& member();
#define QIV_GRADIENT_COPY(group, member, name, source)
#include "DesignKit/Tokens/QivGradients.inc"
#undef QIV_GRADIENT
#undef QIV_GRADIENT_COPY
}  // namespace QivGradients

#define QIV_GRADIENT(member, name, ...)
#define QIV_GRADIENT_COPY(group, member, name, source) \
    namespace group {                                   \
    const QivGradientToken& member();                   \
    }
#include "DesignKit/Tokens/QivGradients.inc"
#undef QIV_GRADIENT
#undef QIV_GRADIENT_COPY
}  // namespace qiv
