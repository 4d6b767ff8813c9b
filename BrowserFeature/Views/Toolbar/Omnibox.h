#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Suggestions/BrowserAddressFieldSession.h"
#include "BrowserFeature/Views/Suggestions/BrowserAnchorKey.h"
#include "CoreKit/Async/Clock.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

class QHBoxLayout;

namespace qiv {

class BrowserSession;
class BrowserTextField;
class SecurityIndicator;
class VPNChip;

// The rounded address box of the toolbar. Not editing, it shows the active
// page's short address (greyed on the browser's own pages) after the VPN chip
// and the security indicator; editing, it shows the model's text inside a
// focus ring, without chip and indicator. A bookmark star ends it whenever
// the page can be bookmarked. Draws from the session and the model and keeps
// nothing of its own: the field's edits and keys go to the model and the
// session through AddressFieldActions. It publishes itself as the omnibox
// anchor and reports its frame as the address bar's to the dismissal.
// Everything given must outlive it.
class Omnibox : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        BrowserSession& session;
        AddressBarModel& model;
        // Times the delayed end of editing after the field loses the keyboard.
        Sleeper& sleeper;
        // Told the omnibox's frame; may be absent.
        BrowserSuggestionDismissal* dismissal = nullptr;
        // Where the window root places the suggestion panel; may be absent.
        OmniboxAnchorKey* anchor = nullptr;
    };

    static constexpr double spacing = 8;

    Omnibox(Dependencies dependencies, const BrowserPalette& palette, QWidget* parent = nullptr);
    ~Omnibox() override;

    // The address bar's focus serial as the window root hands it down.
    void setFocusSerial(int serial);

    bool isEditing() const;
    BrowserTextField* field() const { return field_; }
    // Null while no chip is shown.
    VPNChip* chip() const { return chip_; }
    SecurityIndicator* indicator() const { return indicator_; }
    QAbstractButton* star() const { return star_; }
    double leadingPadding() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void followChip(bool editing);

    BrowserSession& session_;
    AddressBarModel& model_;
    const BrowserPalette& palette_;
    BrowserAddressFieldSession fieldSession_;
    QHBoxLayout* row_;
    VPNChip* chip_ = nullptr;
    QString chipText_;
    SecurityIndicator* indicator_;
    BrowserTextField* field_;
    QAbstractButton* star_;
};

}  // namespace qiv
