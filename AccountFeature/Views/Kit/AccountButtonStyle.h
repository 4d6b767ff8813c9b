#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DesignKit/Tokens/QivTextStyle.h"
#include "DesignKit/Views/QivButton.h"

namespace qiv {

// How an account button looks: the design kit's look of its kind, with what
// the account screens draw otherwise. Four kinds: the main action (primary),
// the alternative beside it (secondary), an irreversible action (danger: the
// secondary look in the danger colours with a danger outline, always 42
// high), and a text link in the given text style. The filled kinds fade to
// 0.45 while disabled; a disabled link keeps its opacity and turns tertiary.
struct AccountButtonStyle : QivButtonStyle {
    enum class Kind { Primary, Secondary, Danger, Link };

    Kind kind = Kind::Primary;

    bool operator==(const AccountButtonStyle&) const = default;

    static AccountButtonStyle primary(double height);
    static AccountButtonStyle secondary(double height);
    static AccountButtonStyle danger();
    static AccountButtonStyle link(QivColorToken token, const QivTextStyle& style);
};

}  // namespace qiv
