#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DomainKit/VPN/NodeAreas.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

namespace qiv {

class SmallSpinner;

// One cell of the province grid: the province's name with a trailing mark
// (a small spinner while its pin runs, the pinned check, or its latency), its
// subtitle and a thin load bar, on a rounded card. It decides nothing: the
// page passes the flags and what a click does, and sets new fields on every
// refresh. A province without nodes or in maintenance is drawn at half
// opacity and takes no clicks. One accessibility element.
class ProvinceCard : public QAbstractButton {
    Q_OBJECT

public:
    using LatencyTone = NodeListPresentation::LatencyTone;
    using LoadBar = NodeListPresentation::LoadBar;

    // Everything the card shows.
    struct Fields {
        ProvinceSummary province;
        bool isSelected = false;
        bool isPinned = false;
        bool isPinning = false;

        bool operator==(const Fields&) const = default;
    };

    // What follows the name: the first that applies.
    enum class Mark { Spinner, Pinned, Latency, None };

    // Where each part is drawn in a card of a given size; pure, so it is
    // tested without a window.
    struct Parts {
        QRectF name;
        QRectF mark;  // empty for Mark::None
        QRectF subtitle;
        QRectF track;
        std::optional<QRectF> filled;  // none when nothing of the bar is filled

        bool operator==(const Parts&) const = default;
    };

    ProvinceCard(ProvinceSummary province, bool isSelected, bool isPinned, bool isPinning, std::function<void()> action,
                 QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    void setFields(Fields fields);
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    // Derived from the fields on every call.
    static bool isUnavailable(const ProvinceSummary& province);
    static LoadBar loadBar(const ProvinceSummary& province);
    static Mark mark(const Fields& fields);
    // "86ms"; empty without a latency.
    static QString latencyText(const ProvinceSummary& province);
    static QString subtitle(const ProvinceSummary& province);
    static QString spokenLabel(const Fields& fields);
    static QivColorToken nameColour(const Fields& fields);
    static QivColorToken subtitleColour(const ProvinceSummary& province);
    static QivColorToken latencyColour(const ProvinceSummary& province);
    static QivColorToken fillColour(const Fields& fields);
    // Fully transparent when not selected.
    static QivColorToken outlineColour(const Fields& fields);
    static double opacity(const ProvinceSummary& province);
    static Parts parts(const Fields& fields, QSizeF size);

    bool isUnavailable() const { return isUnavailable(fields_.province); }
    Mark mark() const { return mark(fields_); }
    Parts parts() const { return parts(fields_, QSizeF(size())); }
    bool isSpinning() const;

    static constexpr double cardHeight = 84;
    static constexpr double padding = 14;
    static constexpr double spacing = 6;
    static constexpr double minimumGap = 4;
    static constexpr double radius = 14;
    static constexpr double outlineWidth = 1.5;
    static constexpr double barHeight = 4;
    static constexpr double markSize = 16;
    static constexpr double unavailableOpacity = 0.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFields();
    void placeSpinner();

    Fields fields_;
    std::function<void()> action_;
    SmallSpinner* spinner_;
};

}  // namespace qiv
