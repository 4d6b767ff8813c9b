#pragma once

#include <QString>

#include <string_view>

namespace qiv {

// A text as the account feature shows it. The backend's messages are not ours
// and may say "手机"; on this computer that reads "电脑".
inline QString accountDisplayText(std::string_view text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("手机"), QStringLiteral("电脑"));
    return shown;
}

}  // namespace qiv
