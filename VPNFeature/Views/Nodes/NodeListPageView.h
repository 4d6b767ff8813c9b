#pragma once

#include "CoreKit/Async/Spawn.h"
#include "DesignKit/Views/QivRowsInSight.h"
#include "VPNFeature/Presentation/NodeListPresentation.h"
#include "VPNFeature/State/VPNNodeChoiceState.h"
#include "VPNFeature/Views/Nodes/NodePageParts.h"

#include <QtWidgets/QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace qiv {

class AutoCard;
class CountryRowView;
class CurrentLineCard;
class InboundCard;
class NodePageFrame;
class PageKeys;
class SegmentPicker;
class QivButton;
class VPNConnectionModel;
class VPNNodeChoiceModel;

// The country list: search, the segment switch, the automatic line and one
// row per country (made only while in sight, so a long list costs what a
// short one does), beside (or, stacked, above) the current line and the
// inbound card. The page keeps only its search text, its segment and the
// search field's focus; everything else is read from the node choice on its
// `changed` and drawn again. Ctrl+F focuses the search field and Ctrl+R
// reloads the catalogue while the page is shown, over the window's own keys.
// When the list comes on screen without areas, it loads them. Main thread.
class NodeListPageView : public QWidget {
    Q_OBJECT

public:
    using CountryRow = NodeListPresentation::CountryRow;
    using Segment = NodeListPresentation::Segment;

    using Content = NodeListPresentation::Content;

    NodeListPageView(VPNConnectionModel& connection, VPNNodeChoiceModel& nodeChoice, bool stacked,
                     QWidget* parent = nullptr);
    ~NodeListPageView() override;

    bool isStacked() const { return stacked_; }
    // Lays the same cards out again for the window's width: what the page
    // keeps stays.
    void setStacked(bool stacked);
    Segment segment() const { return segment_; }
    QString search() const;
    Content content() const { return content_; }
    const std::vector<CountryRow>& shownRows() const { return rows_; }

    NodePageFrame* frame() const { return frame_; }
    QWidget* listPanel() const { return panel_; }
    QWidget* searchBox() const { return searchBox_; }
    QLineEdit* searchField() const { return searchField_; }
    SegmentPicker* segmentPicker() const { return picker_; }
    AutoCard* autoCard() const { return autoCard_; }
    CurrentLineCard* currentLineCard() const { return currentLine_; }
    InboundCard* inboundCard() const { return inbound_; }
    QWidget* placeholder() const { return placeholder_; }
    QWidget* columnHeader() const { return header_; }
    QScrollArea* rowsArea() const { return rowsArea_; }
    // The rows made now (those in sight), in the list's order.
    std::vector<CountryRowView*> rowViews() const;
    // A country's row while it is made, else null.
    CountryRowView* rowView(const std::string& countryCode) const;
    // Scrolls the rows until the country's row is in sight; null when it is not listed.
    CountryRowView* scrollToRow(const std::string& countryCode);
    QLabel* emptyLabel() const { return empty_; }
    QLabel* failureLabel() const { return failure_; }
    QivButton* retryButton() const { return retry_; }
    PageKeys* keys() const { return keys_; }

    static constexpr double stackedPanelMinimumHeight = 560;
    static constexpr double panelPadding = 20;
    static constexpr double panelSpacing = 14;
    static constexpr double topBarSpacing = 12;
    static constexpr double searchHeight = 40;
    static constexpr double searchPadding = 14;
    static constexpr double searchSpacing = 8;
    static constexpr double searchRadius = 12;
    static constexpr int searchIconSize = 13;
    static constexpr double rowSpacing = 4;
    static constexpr int placeholderBars = 8;
    static constexpr double placeholderBarHeight = 46;
    static constexpr double placeholderSpacing = 10;
    static constexpr double placeholderRadius = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    QWidget* buildList();
    void refresh();
    void showRows(std::vector<CountryRow> rows);
    void alignHeaderWithRows();
    void focusSearch();
    void reload();
    void listShown();
    void listHidden();

    VPNConnectionModel& connection_;
    VPNNodeChoiceModel& nodeChoice_;
    bool stacked_;
    // The page's own state.
    Segment segment_ = Segment::All;

    Content content_ = Content::Placeholder;
    std::vector<CountryRow> rows_;
    NodePageFrame* frame_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* searchBox_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    SegmentPicker* picker_ = nullptr;
    AutoCard* autoCard_ = nullptr;
    QStackedWidget* contentStack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* header_ = nullptr;
    QScrollArea* rowsArea_ = nullptr;
    QWidget* rowsColumn_ = nullptr;
    QivKeyedRows<CountryRow> rowModel_;
    QivRowsInSight<QivKeyedRow<CountryRow>, CountryRowView>* rowViews_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* failurePane_ = nullptr;
    QLabel* failure_ = nullptr;
    QivButton* retry_ = nullptr;
    CurrentLineCard* currentLine_ = nullptr;
    InboundCard* inbound_ = nullptr;
    PageKeys* keys_ = nullptr;
    std::optional<TaskHandle> areasTask_;
};

}  // namespace qiv
