#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

class QPainter;

namespace qiv {

// The invitation's QR card: the code of `content` filling a square of `size`,
// modules kept sharp, with the brand logo on a small card-coloured plate in
// its middle. A text that makes no code leaves the plate alone.
struct InviteQRCode {
    static constexpr qreal logoRatio = 0.22;
    static constexpr qreal plateRadiusRatio = 0.06;
    static constexpr qreal platePadding = 3;
    static constexpr int exportCardSize = 560;
    static constexpr int exportMargin = 40;
    static constexpr int exportSide = exportCardSize + 2 * exportMargin;  // 640
    static constexpr const char* accessibleName = "邀请二维码";

    // Paints the card into the square at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, qreal size, const QString& content);
    // The plate's square, centred in a card of `size` at the origin.
    static qreal plateSide(qreal size) { return size * logoRatio + 2 * platePadding; }
    // A 640 × 640 PNG: the 560 card on a 40 margin of the card colour, in
    // the light colours whatever the desktop's scheme. Main thread.
    static std::optional<QByteArray> pngData(const QString& content);
};

}  // namespace qiv
