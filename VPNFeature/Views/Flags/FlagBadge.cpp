#include "VPNFeature/Views/Flags/FlagBadge.h"

#include "CoreKit/Unicode.h"
#include "DesignKit/Painting/QivStyling.h"
#include "DesignKit/Symbols/QivSymbol.h"
#include "DesignKit/Tokens/QivColors.h"
#include "DesignKit/Tokens/QivGradients.h"
#include "DesignKit/Views/QivToast.h"
#include "VPNFeature/Presentation/FlagEmoji.h"
#include "VPNFeature/Views/Flags/FlagArtwork.h"
#include "VPNFeature/Views/Flags/FlagArtworkView.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace qiv {

namespace {

std::string upper(const std::string& code) { return unicode::uppercased(code); }

const std::vector<FlagArtwork::Layer>* artworkOf(const std::optional<std::string>& code) {
    if (!code) return nullptr;
    const auto& table = FlagArtwork::layers();
    const auto found = table.find(upper(*code));
    return found == table.end() ? nullptr : &found->second;
}

// Draws `content` cut to the badge's circle with antialiased edges: a clip
// path would cut aliased.
template <class Content>
void paintInCircle(QPainter& painter, const QRectF& bounds, qreal ratio, Content content) {
    QImage image((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter inner(&image);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.setRenderHint(QPainter::TextAntialiasing);
        content(inner);
        // DestinationIn only touches pixels the source covers, so the mask
        // must cover the whole image, transparent outside the circle.
        QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(ratio);
        mask.fill(Qt::transparent);
        {
            QPainter circle(&mask);
            circle.setRenderHint(QPainter::Antialiasing);
            circle.setPen(Qt::NoPen);
            circle.setBrush(Qt::black);
            circle.drawEllipse(QRectF(QPointF(0, 0), bounds.size()));
        }
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inner.drawImage(QPointF(0, 0), mask);
    }
    painter.drawImage(bounds.topLeft(), image);
}

void strokeRing(QPainter& painter, const QRectF& bounds) {
    painter.setPen(QPen(QivColors::Border::default_.color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace

FlagBadge::FlagBadge(std::optional<std::string> countryCode, double size, QWidget* parent)
    : QWidget(parent), countryCode_(std::move(countryCode)), size_(size) {
    const int side = int(std::ceil(std::max(0.0, size_)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The flag, or the region's letters, names the place.
    QivToastOverlay::markAsText(*this);
}

void FlagBadge::setCountryCode(std::optional<std::string> countryCode) {
    if (countryCode == countryCode_) return;
    countryCode_ = std::move(countryCode);
    update();
}

FlagBadge::Variant FlagBadge::variantFor(const std::optional<std::string>& countryCode) {
    if (!countryCode) return Variant::Automatic;
    if (artworkOf(countryCode)) return Variant::Artwork;
    if (FlagEmoji::of(countryCode)) return Variant::Emoji;
    return Variant::Code;
}

double FlagBadge::zoom(double size) {
    if (size <= 0 || FlagArtwork::grid / size < 1) return 1;
    return std::min(FlagArtwork::grid / size, 22.0 / 15.0);
}

QRectF FlagBadge::artworkRect() const {
    const double side = size_ * zoom(size_);
    return {(size_ - side) / 2, (size_ - side) / 2, side, side};
}

QSize FlagBadge::sizeHint() const { return size(); }

void FlagBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, size_, size_);
    const qreal ratio = devicePixelRatioF();
    switch (variant()) {
        case Variant::Automatic: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(QivGradients::primary().linearGradient()));
            painter.drawEllipse(bounds);
            const double glyph = size_ * 0.45;
            const QPixmap bolt = QivSymbol::pixmap(u"bolt.fill", QivColors::Icon::onPrimary,
                                                   QSize(int(std::round(glyph)), int(std::round(glyph))), ratio);
            painter.drawPixmap(QPointF((size_ - glyph) / 2, (size_ - glyph) / 2), bolt);
            return;
        }
        case Variant::Artwork: {
            const FlagArtworkView artwork{*artworkOf(countryCode_)};
            const QRectF drawn = artworkRect();
            paintInCircle(painter, bounds, ratio, [&](QPainter& inner) { artwork.paint(inner, drawn); });
            break;
        }
        case Variant::Emoji: {
            const QString emoji = *FlagEmoji::of(countryCode_);
            paintInCircle(painter, bounds, ratio, [&](QPainter& inner) {
                QFont font(QString::fromLatin1(emojiFontFamily));
                font.setPixelSize(std::max(1, int(std::round(size_ * 1.25))));
                inner.setFont(font);
                inner.drawText(bounds.adjusted(-size_, -size_, size_, size_), Qt::AlignCenter, emoji);
            });
            break;
        }
        case Variant::Code: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QivColors::Background::muted.color());
            painter.drawEllipse(bounds);
            qivTextStyle(painter, QivTextStyle{size_ * 5 / 13, QivFontWeight::Semibold, 0, 0});
            qivForeground(painter, QivColors::Text::secondary);
            painter.drawText(bounds, Qt::AlignCenter, QString::fromStdString(upper(*countryCode_)));
            break;
        }
    }
    strokeRing(painter, bounds);
}

}  // namespace qiv
