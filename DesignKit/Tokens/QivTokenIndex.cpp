#include "DesignKit/Tokens/QivTokenIndex.h"

#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Tokens/QivRadius.h"
#include "DesignKit/Tokens/QivShadows.h"
#include "DesignKit/Tokens/QivSpacing.h"
#include "DesignKit/Tokens/QivTypography.h"

#include <QtCore/QtGlobal>

#include <algorithm>
#include <array>

namespace qiv {

namespace {

// Every dotted name of every table, checked while compiling: no name twice,
// within a dictionary or across two.
constexpr std::string_view allNames[] = {
#define QIV_COLOR(group, member, name, rgba) name,
#include "DesignKit/Tokens/QivColors.inc"
#undef QIV_COLOR
#define QIV_GRADIENT(member, name, ...) name,
#define QIV_GRADIENT_COPY(group, member, name, source) name,
#include "DesignKit/Tokens/QivGradients.inc"
#undef QIV_GRADIENT
#undef QIV_GRADIENT_COPY
#define QIV_TEXT_STYLE(member, name, ...) name,
#include "DesignKit/Tokens/QivTypography.inc"
#undef QIV_TEXT_STYLE
#define QIV_NUMBER(group, member, name, value) name,
#define QIV_CORNERS(group, member, name, ...) name,
#include "DesignKit/Tokens/QivRadius.inc"
#include "DesignKit/Tokens/QivSpacing.inc"
#undef QIV_NUMBER
#undef QIV_CORNERS
#define QIV_SHADOW(member, name, ...) name,
#define QIV_SHADOW_ALIAS(member, name, target) name,
#include "DesignKit/Tokens/QivShadows.inc"
#undef QIV_SHADOW
#undef QIV_SHADOW_ALIAS
};

constexpr bool namesAreUnique() {
    std::array<std::string_view, std::size(allNames)> sorted{};
    std::copy(std::begin(allNames), std::end(allNames), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
static_assert(namesAreUnique(), "a dotted token name is in the tables twice");

template <class T>
void insertUnique(std::map<QString, T>& dictionary, const char* name, const T& value) {
    // The build checks the tables; this guards the insertion code itself.
    if (!dictionary.emplace(QString::fromLatin1(name), value).second) qFatal("design token %s indexed twice", name);
}

}  // namespace

const std::map<QString, QivColorToken>& QivTokenIndex::colors() {
    static const std::map<QString, QivColorToken> dictionary = [] {
        std::map<QString, QivColorToken> d;
#define QIV_COLOR(group, member, name, rgba) insertUnique(d, name, group::member);
#include "DesignKit/Tokens/QivColors.inc"
#undef QIV_COLOR
        return d;
    }();
    return dictionary;
}

const std::map<QString, QivGradientToken>& QivTokenIndex::gradients() {
    static const std::map<QString, QivGradientToken> dictionary = [] {
        std::map<QString, QivGradientToken> d;
#define QIV_GRADIENT(member, name, ...) insertUnique(d, name, QivGradients::member());
#define QIV_GRADIENT_COPY(group, member, name, source) insertUnique(d, name, group::member());
#include "DesignKit/Tokens/QivGradients.inc"
#undef QIV_GRADIENT
#undef QIV_GRADIENT_COPY
        return d;
    }();
    return dictionary;
}

const std::map<QString, QivTextStyle>& QivTokenIndex::textStyles() {
    static const std::map<QString, QivTextStyle> dictionary = [] {
        std::map<QString, QivTextStyle> d;
#define QIV_TEXT_STYLE(member, name, ...) insertUnique(d, name, QivTypography::member);
#include "DesignKit/Tokens/QivTypography.inc"
#undef QIV_TEXT_STYLE
        return d;
    }();
    return dictionary;
}

const std::map<QString, double>& QivTokenIndex::numbers() {
    static const std::map<QString, double> dictionary = [] {
        std::map<QString, double> d;
#define QIV_NUMBER(group, member, name, value) insertUnique(d, name, group::member);
#define QIV_CORNERS(group, member, name, ...)
#include "DesignKit/Tokens/QivRadius.inc"
#include "DesignKit/Tokens/QivSpacing.inc"
#undef QIV_NUMBER
#undef QIV_CORNERS
        return d;
    }();
    return dictionary;
}

const std::map<QString, QivCornerRadii>& QivTokenIndex::corners() {
    static const std::map<QString, QivCornerRadii> dictionary = [] {
        std::map<QString, QivCornerRadii> d;
#define QIV_NUMBER(group, member, name, value)
#define QIV_CORNERS(group, member, name, ...) insertUnique(d, name, group::member);
#include "DesignKit/Tokens/QivRadius.inc"
#undef QIV_NUMBER
#undef QIV_CORNERS
        return d;
    }();
    return dictionary;
}

const std::map<QString, QivShadowStyle>& QivTokenIndex::shadows() {
    static const std::map<QString, QivShadowStyle> dictionary = [] {
        std::map<QString, QivShadowStyle> d;
#define QIV_SHADOW(member, name, ...) insertUnique(d, name, QivShadows::member());
#define QIV_SHADOW_ALIAS(member, name, target) insertUnique(d, name, QivShadows::member());
#include "DesignKit/Tokens/QivShadows.inc"
#undef QIV_SHADOW
#undef QIV_SHADOW_ALIAS
        return d;
    }();
    return dictionary;
}

}  // namespace qiv
