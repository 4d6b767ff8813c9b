#include "DesignKit/Tokens/QivColorToken.h"

namespace qiv {

QString QivColorToken::hex() const {
    QString text = QStringLiteral("#%1%2%3")
                       .arg(red(), 2, 16, QLatin1Char('0'))
                       .arg(green(), 2, 16, QLatin1Char('0'))
                       .arg(blue(), 2, 16, QLatin1Char('0'));
    if (alpha() != 255) text += QStringLiteral("%1").arg(alpha(), 2, 16, QLatin1Char('0'));
    return text.toUpper();
}

std::optional<QivColorToken> QivColorToken::fromHex(QStringView text) {
    if (!text.startsWith(u'#')) return std::nullopt;
    const QStringView digits = text.mid(1);
    if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
    std::uint32_t number = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        std::uint32_t value = 0;
        if (u >= u'0' && u <= u'9') {
            value = u - u'0';
        } else if (u >= u'A' && u <= u'F') {
            value = u - u'A' + 10;
        } else if (u >= u'a' && u <= u'f') {
            value = u - u'a' + 10;
        } else {
            return std::nullopt;
        }
        number = number * 16 + value;
    }
    return QivColorToken{digits.size() == 6 ? number * 256 + 255 : number};
}

QColor QivColorToken::color() const {
    return QColor(red(), green(), blue(), alpha());
}

}  // namespace qiv
