#pragma once

#include <QString>

#include <string_view>

namespace qiv {

// A domain text as the account feature shows it: this is a computer, so the
// backend's and the domain's "手机" reads "电脑".
inline QString accountDisplayText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("手机"), QStringLiteral("电脑"));
    return shown;
}

}  // namespace qiv
