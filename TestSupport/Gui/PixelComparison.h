#pragma once

#include <QtGui/QImage>

#include <ostream>

namespace qiv {

// How far two images are apart: the pixels whose channels differ by more than
// the tolerance, and the largest channel difference seen.
struct PixelDifference {
    bool sameSize = true;
    qsizetype differingPixels = 0;
    int largestChannelDifference = 0;

    friend bool operator==(const PixelDifference&, const PixelDifference&) = default;
};

// Compares channel by channel (red, green, blue, alpha, unpremultiplied).
PixelDifference comparePixels(const QImage& actual, const QImage& expected, int channelTolerance);

// Whether two colours are within `channelTolerance` on every channel.
bool colorsClose(QColor actual, QColor expected, int channelTolerance);

std::ostream& operator<<(std::ostream& out, const PixelDifference& difference);

}  // namespace qiv
