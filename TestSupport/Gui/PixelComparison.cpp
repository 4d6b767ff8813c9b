#include "TestSupport/Gui/PixelComparison.h"

#include <algorithm>
#include <cstdlib>

namespace qiv {

namespace {

int largestDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

}  // namespace

PixelDifference comparePixels(const QImage& actual, const QImage& expected, int channelTolerance) {
    PixelDifference difference;
    if (actual.size() != expected.size()) {
        difference.sameSize = false;
        return difference;
    }
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int channel = largestDifference(rowA[x], rowB[x]);
            difference.largestChannelDifference = std::max(difference.largestChannelDifference, channel);
            if (channel > channelTolerance) ++difference.differingPixels;
        }
    }
    return difference;
}

bool colorsClose(QColor actual, QColor expected, int channelTolerance) {
    return largestDifference(actual.rgba(), expected.rgba()) <= channelTolerance;
}

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference) {
    if (!difference.sameSize) return out << "images of different sizes";
    return out << difference.differingPixels << " pixels differ, largest channel difference "
               << difference.largestChannelDifference;
}

}  // namespace qiv
