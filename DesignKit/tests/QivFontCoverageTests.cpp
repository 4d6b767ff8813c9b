#include "DesignKit/Tokens/QivTextStyle.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtGui/QFontInfo>
#include <QtGui/QRawFont>

#include <gtest/gtest.h>

#include <set>

namespace qiv {
namespace {

bool isChinese(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Every Chinese character and full-width sign in the application's sources:
// the texts grow with the screens, and so does this set.
std::set<char32_t> applicationCharacters() {
    std::set<char32_t> characters;
    const QString root = QStringLiteral(QIV_SOURCE_DIR);
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.mid(root.size()).startsWith(QStringLiteral("/build"))) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const char32_t c : QString::fromUtf8(file.readAll()).toUcs4()) {
            if (isChinese(c)) characters.insert(c);
        }
    }
    return characters;
}

struct WeightCase {
    QivFontWeight weight;
    const char* face;  // the face fonts-noto-cjk draws it with
};

// The system family must be installed (fonts-noto-cjk) and draw every
// character itself, in each weight, rather than a fallback font.
TEST(QivFontCoverageTest, EveryWeightOfTheSystemFontDrawsEveryApplicationCharacter) {
    const std::set<char32_t> characters = applicationCharacters();
    ASSERT_GT(characters.size(), 100U) << "the sources were not found under " << QIV_SOURCE_DIR;
    // Regular and bold have faces of their own; medium is drawn regular and
    // semibold bold, the nearest faces.
    const WeightCase cases[] = {
        {QivFontWeight::Regular, "Regular"},
        {QivFontWeight::Medium, "Regular"},
        {QivFontWeight::Semibold, "Bold"},
        {QivFontWeight::Bold, "Bold"},
    };
    for (const WeightCase& c : cases) {
        const QFont font = QivTextStyle{14, c.weight, 20, 0}.font();
        ASSERT_EQ(QFontInfo(font).family(), qivSystemFontFamily())
            << "weight " << int(c.weight) << ": the system font is missing (fonts-noto-cjk)";
        const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.styleName(), QString::fromLatin1(c.face)) << "weight " << int(c.weight);
        QString missing;
        for (const char32_t character : characters) {
            if (!raw.supportsCharacter(character)) missing += QString::fromUcs4(&character, 1);
        }
        EXPECT_TRUE(missing.isEmpty()) << "weight " << int(c.weight) << " lacks: " << missing.toStdString();
    }
}

}  // namespace
}  // namespace qiv
