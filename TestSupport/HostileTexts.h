#pragma once

#include <QtCore/QString>

#include <vector>

namespace qiv::test {

// A text a backend or a page could hand a screen to make it slow, wide or
// misleading. Every surface that shows text from a peer is tried with each.
struct HostileText {
    const char* name;
    QString text;
};

namespace hostileTextsDetail {

// Colour emoji, each unlike its neighbours: a repeated one costs little to lay
// out after its first, a varied run costs a glyph look-up each.
inline QString variedEmoji(int count) {
    QString text;
    text.reserve(2 * count);
    for (int i = 0; i < count; ++i) {
        const char32_t emoji = U'\U0001F300' + char32_t(i % 0x350);
        text += QString::fromUcs4(&emoji, 1);
    }
    return text;
}

}  // namespace hostileTextsDetail

// The hostile texts, in a fixed order.
inline const std::vector<HostileText>& hostileTexts() {
    static const std::vector<HostileText> texts = [] {
        const QString thumbs = QString::fromUtf8("\U0001F44D");
        const QString joiner(QChar(u'\u200D'));
        // Overrides and isolates that reverse what follows them, never closed.
        const QString bidi = QStringLiteral("\u202Egpj.exe \u202Dabc \u2067\u05D0\u05D1 \u202B\u0627\u0644 ");
        return std::vector<HostileText>{
            {"12,000 units of colour emoji", hostileTextsDetail::variedEmoji(6000)},
            {"a 50,000-emoji joined chain", (thumbs + joiner).repeated(49999) + thumbs},
            {"100,000 unbroken CJK characters", QString(100000, QChar(u'\u6C49'))},
            {"bidi overrides", bidi.repeated(200)},
            {"a 5,000-character name", QStringLiteral("设备") + QString(4998, QLatin1Char('W'))},
        };
    }();
    return texts;
}

// How many records a peer may send to make a list cost more: a handful and
// thousands. A list drawn only where it is seen makes as many rows for each,
// in a view of the same size.
struct HostileCount {
    const char* name;
    int records;
};

inline const std::vector<HostileCount>& hostileCounts() {
    static const std::vector<HostileCount> counts{{"5 records", 5}, {"5,000 records", 5000}};
    return counts;
}

}  // namespace qiv::test
