#pragma once

#include "BrowserFeature/Library/BrowserLibrarySection.h"
#include "BrowserFeature/Library/BrowserLibraryState.h"
#include "CoreKit/Types.h"

#include <QtCore/QRectF>
#include <QtCore/QTimeZone>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace qiv {

class BrowserLibraryPageModel;

// The rows of the library page's shown section: the bookmarks in stored
// order, or the history under its day titles, newest first, both filtered by
// the section's search text. Every paint, click, tooltip and menu recomputes
// the lines from the model and the library; the only state kept is the
// hovered row. A click on a row opens it in a new tab; the "more" button,
// seen only while the row is hovered, and the context menu offer the row's
// actions. The model must outlive the list.
class LibraryList : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<Date()>;

    static constexpr double sidePadding = 12;
    static constexpr double rowHeight = 52;
    static constexpr double rowRadius = 12;
    static constexpr double rowPadding = 12;
    static constexpr double rowSpacing = 12;
    static constexpr double timeWidth = 40;
    static constexpr double badgeSize = 28;
    static constexpr double badgeRadius = 8;
    static constexpr double moreSize = 28;
    static constexpr double minimumGap = 8;
    static constexpr std::size_t tooltipHead = 40;
    static constexpr std::size_t tooltipTail = 20;

    struct Line {
        enum class Kind { DayHeader, Row };
        Kind kind = Kind::Row;
        // The day title of a header, the display title of a row.
        QString title;
        // The rest is a row's.
        QUrl url;
        QString initial;
        QString detail;
        // The visit time of a history row.
        std::optional<QString> time;
        bool isBookmark = false;
        QRectF frame;
    };

    LibraryList(BrowserLibraryPageModel& model, Now now, QWidget* parent = nullptr);

    // The time zone of the day titles and visit times; the system's until set.
    void setTimeZone(const QTimeZone& zone);

    // The lines of a section as they stand, laid out down a list `width` wide.
    static std::vector<Line> layout(BrowserLibrarySection section, const BrowserLibraryState& state,
                                    const QString& query, Date now, const QTimeZone& zone, double width);
    static double contentHeight(const std::vector<Line>& lines, BrowserLibrarySection section);
    // Where a row's "more" button sits.
    static QRectF moreButtonFrame(const QRectF& row);
    // What a row's tooltip says: its compact address, cut in the middle from 62 characters.
    static QString tooltip(const QUrl& url);

    std::vector<Line> lines() const;
    std::optional<int> hoveredIndex() const { return hovered_; }
    // The actions of the row at `index`; null for a day header.
    QMenu* makeMenu(int index, QWidget* parent);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<int> rowAt(QPointF point) const;
    void setHovered(std::optional<int> row);

    BrowserLibraryPageModel& model_;
    Now now_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    std::optional<int> hovered_;
};

}  // namespace qiv
