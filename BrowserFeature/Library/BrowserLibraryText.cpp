#include "BrowserFeature/Library/BrowserLibraryText.h"

#include <QtCore/QString>

#include <algorithm>

namespace qiv {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string BrowserLibraryText::canonical(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

bool BrowserLibraryText::equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // ASCII is its own normal form.
    if (isASCII(a) && isASCII(b)) return false;
    return canonical(a) == canonical(b);
}

}  // namespace qiv
