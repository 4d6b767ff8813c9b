#pragma once

#include "DesignKit/Tokens/QivColorToken.h"
#include "DomainKit/VPN/Node.h"
#include "VPNFeature/Presentation/ServerListPresentation.h"

#include <QtWidgets/QAbstractButton>

#include <functional>
#include <optional>

namespace qiv {

class SmallSpinner;

// One server of a grid: its name with a trailing mark (a small spinner while
// its pin runs, the pinned check, or a dot in its load colour), its latency
// and load, and its city when the name does not already say it. The page
// passes the fields and what a press does, and sets new fields on every
// refresh. A server that cannot be chosen is drawn at half opacity and takes
// no clicks; every tile takes none while a pin runs. One accessibility element.
class ServerTile : public QAbstractButton {
public:
    using Fields = ServerListPresentation::Tile;

    enum class Mark { Spinner, Pinned, Dot };

    // Where each part is drawn in a tile of a given size; pure.
    struct Parts {
        QRectF name;
        QRectF mark;
        QRectF subtitle;
        std::optional<QRectF> city;

        bool operator==(const Parts&) const = default;
    };

    ServerTile(Fields fields, std::function<void()> action, QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    void setFields(Fields fields);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    bool isHovering() const { return hovering_; }

    // Derived from the fields on every call.
    static bool isSelectable(const Node& node);
    static QivColorToken loadColour(const Node& node);
    static Mark mark(const Fields& fields);
    // The display city as one bounded line (as its chip reads it), shown when
    // it is not empty and the name lacks it.
    static std::optional<QString> cityLine(const Node& node);
    static QString spokenLabel(const Fields& fields);
    static QivColorToken nameColour(const Fields& fields);
    static QivColorToken fillColour(const Fields& fields);
    // Fully transparent when not pinned.
    static QivColorToken outlineColour(const Fields& fields);
    static double opacity(const Node& node);
    static int naturalHeight(const Node& node);
    static Parts parts(const Fields& fields, QSizeF size);

    Mark mark() const { return mark(fields_); }
    Parts parts() const { return parts(fields_, QSizeF(size())); }
    SmallSpinner* spinner() const { return spinner_; }
    bool isSpinning() const;

    static constexpr double minimumHeight = 72;
    static constexpr double padding = 14;
    static constexpr double spacing = 6;
    static constexpr double minimumGap = 4;
    static constexpr double radius = 14;
    static constexpr double outlineWidth = 1.5;
    static constexpr double markSize = 16;
    static constexpr double dotSize = 7;
    static constexpr double unselectableOpacity = 0.5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyFields();
    void placeSpinner();

    Fields fields_;
    std::function<void()> action_;
    SmallSpinner* spinner_;
    bool hovering_ = false;
};

}  // namespace qiv
