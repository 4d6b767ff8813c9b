#pragma once

#include "BrowserFeature/Views/Kit/BrowserPalette.h"

#include <QtWidgets/QWidget>

#include <string>

namespace qiv {

class BrowserKeyHold;
class BrowserModalContainer;
class BrowserSheets;

// The layer over a browser view that shows the window's one sheet in its
// card over the scrim, and above it the download confirmation the centre
// holds for the window's scope. It decides nothing: the sheets open and
// close, and every way out of a card is dismissModal() (a confirmation's is
// cancelling it). With neither shown it is hidden, so the view beneath takes
// input; otherwise nothing beneath it does: the topmost card holds the
// window's keyboard (only the quit keys pass), unless the host is disabled
// beneath an alert. A card fades in as it comes; one that goes leaves at
// once, with a still of it fading out over the page. An editor keeps what the user
// typed while the sheets show the same entry again. Covers its parent; the
// sheets and palette must outlive it.
class BrowserModalHost : public QWidget {
    Q_OBJECT

public:
    BrowserModalHost(BrowserSheets& sheets, const BrowserPalette& palette, QWidget* parent);

    // Null while there is none.
    BrowserModalContainer* sheetContainer() const { return sheet_; }
    BrowserModalContainer* confirmationContainer() const { return confirmation_; }
    const BrowserKeyHold& keyHold() const { return *hold_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshSheet();
    void refreshConfirmation();
    void discard(BrowserModalContainer*& container);

    BrowserSheets& sheets_;
    const BrowserPalette& palette_;
    BrowserModalContainer* sheet_ = nullptr;
    QString sheetIdentity_;
    BrowserModalContainer* confirmation_ = nullptr;
    std::string confirmationID_;
    BrowserKeyHold* hold_;
};

}  // namespace qiv
