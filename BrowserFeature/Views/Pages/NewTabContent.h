#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Suggestions/AddressFieldSession.h"
#include "CoreKit/Async/Clock.h"

#include <QtCore/QRectF>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <vector>

namespace qiv {

class BrowserSession;
class BrowserTextField;
class ShortcutGrid;
class SuggestionPanel;

// The search box of the new-tab page: magnifier, the field bound to the home
// search's own address-bar model, and the two entries not offered yet, on a
// card that casts the card shadow. Takes the keyboard once per new
// home-search focus serial of the session.
class HomeSearchBox : public QWidget {
    Q_OBJECT

public:
    HomeSearchBox(BrowserSession& session, AddressBarModel& model, AddressFieldSession& fieldSession, Sleeper& sleeper,
                  QWidget* parent = nullptr);

    BrowserTextField* field() const { return field_; }
    // The session's serial while it asks for the home search, else 0.
    static int focusSerial(const BrowserSession& session);
    // Room around the drawn box for its card shadow: the widget is the box
    // grown by these, so the shadow is not cut at the box's edge.
    static QMargins shadowMargins();
    // Where the box lies inside the widget (the rest is shadow).
    QRect box() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    BrowserSession& session_;
    AddressBarModel& model_;
    BrowserTextField* field_;
};

// One capsule of the new-tab page's bottom row.
class StatusPill : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind {
        VPN,
        Incognito,
    };

    StatusPill(Kind kind, const QString& text, const BrowserPalette& palette, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QSize sizeHint() const override;

    static constexpr double height = 28;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;

private:
    Kind kind_;
    const BrowserPalette& palette_;
};

// The page a blank tab of the normal window shows: logo, search box with its
// suggestion list, shortcut grid and the status pills; as the window's
// landing page (`measuresFromCardTop`) only the logo and the search box. A
// view over the session and the home search's model: the pills are rebuilt
// from the session on every change, everything else draws from its model.
// Everything given must outlive the page.
class NewTabContent : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        BrowserSession& session;
        AddressBarModel& model;
        AddressFieldSession& fieldSession;
        Sleeper& sleeper;
        const Clock& clock;
        // Told the box's and the list's frames; may be absent.
        BrowserSuggestionDismissal* dismissal = nullptr;
    };

    struct Geometry {
        double scale = 1;
        QRectF logo;
        QRectF search;
        // Empty on the landing page.
        QRectF grid;
        QRectF pills;
    };

    static constexpr double designHeight = 620;
    static constexpr double gap = 28;
    static constexpr double pillsBottom = 20;
    // The gap of the list under the box: its height and the suggestion gap.
    static constexpr double suggestionOffset = 58.5;

    NewTabContent(Dependencies dependencies, bool measuresFromCardTop, const BrowserPalette& palette,
                  QWidget* parent = nullptr);

    // Pure: where everything goes in `size`.
    static Geometry layout(QSizeF size, bool measuresFromCardTop, double gridHeight, QSizeF pillsSize);

    HomeSearchBox* searchBox() const { return searchBox_; }
    ShortcutGrid* grid() const { return grid_; }
    SuggestionPanel* suggestionPanel() const { return panel_; }
    std::vector<StatusPill*> pills() const;
    bool showsSuggestions() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildPills();
    void place();

    BrowserSession& session_;
    AddressBarModel& model_;
    const bool measuresFromCardTop_;
    const BrowserPalette& palette_;
    QWidget* logo_;
    HomeSearchBox* searchBox_;
    ShortcutGrid* grid_ = nullptr;
    QWidget* pillRow_ = nullptr;
    SuggestionPanel* panel_;
};

}  // namespace qiv
