#pragma once

#include "DesignKit/Tokens/QivShadowStyle.h"

// Every shadow style, made on its first read (safe from any thread):
// QivShadows::card() and so on. The aliases are members of their own whose
// values equal their targets'. `float` is a keyword, so that member is float_.
namespace qiv::QivShadows {
#define QIV_SHADOW(member, name, ...) const QivShadowStyle& member();
#define QIV_SHADOW_ALIAS(member, name, target) const QivShadowStyle& member();
#include "DesignKit/Tokens/QivShadows.inc"
#undef QIV_SHADOW
#undef QIV_SHADOW_ALIAS
}  // namespace qiv::QivShadows
