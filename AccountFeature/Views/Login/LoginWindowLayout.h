#pragma once

#include <QtCore/QRect>

namespace qiv {

// Where the login window's two halves go: the brand panel at the leading edge
// at its fixed width, the form column over the rest of the width, and the
// column's content inset at both sides. Pure.
struct LoginWindowLayout {
    QRect brandPanel;
    QRect formColumn;
    QRect formContent;

    bool operator==(const LoginWindowLayout&) const = default;

    static LoginWindowLayout of(QSize window);
};

}  // namespace qiv
