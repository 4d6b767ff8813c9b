#pragma once

#include "BrowserFeature/Search/AddressBarModel.h"
#include "BrowserFeature/Search/BrowserSubmission.h"
#include "BrowserFeature/Views/Kit/BrowserPalette.h"
#include "BrowserFeature/Views/Suggestions/SuggestionPanelLayout.h"
#include "CoreKit/Async/Clock.h"

#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <functional>

namespace qiv {

// The drop-down list under an address or search field while it is edited: the
// model's suggestions in sections, the highlighted row, and a footer with the
// key hints and the search engine. Draws from the model's state and follows
// `changed`; hovering a row highlights it in the model, a click hands the
// row's action to `onSubmit`, and "清空" clears the recent searches after a
// confirmation. The visit date of a history row is read on `clock` in
// `zone`. The shadow is drawn in a margin around the panel's own rectangle,
// `panelRect()`. The model, palette and clock must outlive the panel.
class SuggestionPanel : public QWidget {
    Q_OBJECT

public:
    SuggestionPanel(AddressBarModel& model, const BrowserPalette& palette, const Clock& clock,
                    QWidget* parent = nullptr);

    void setEngineName(const QString& name);
    void setOnSubmit(std::function<void(BrowserSubmission)> onSubmit) { onSubmit_ = std::move(onSubmit); }
    void setTimeZone(const QTimeZone& zone);

    static QMargins shadowMargins();
    // Under the anchor (the omnibox's frame in the parent's coordinates), as
    // wide as it, the gap below it, the shadow margin around.
    void placeUnder(const QRectF& anchor);
    // The panel without its shadow margin.
    QRect panelRect() const;
    // In panel coordinates (the panel's top left is 0, 0).
    SuggestionPanelLayout layout() const;

    // The texts a row shows, as drawn.
    struct RowTexts {
        QString icon;  // a symbol name, a tile's letter, or empty
        bool letterTile = false;
        QString title;
        QString detail;
        QString trailing;
    };
    RowTexts rowTexts(std::size_t index) const;
    // The letter on an address row's tile: the display host's first
    // character upper-cased, "·" without a host.
    static QString tileLetter(const QUrl& url);
    QString footerHint() const;
    QString engineText() const;
    // Open while "清空" waits for its confirmation.
    QMessageBox* confirmation() const { return confirmation_; }
    QRect clearButtonRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void modelChanged();
    void hover(std::size_t index);
    void askToClear();
    QPointF toPanel(QPointF point) const;

    AddressBarModel& model_;
    const BrowserPalette& palette_;
    const Clock& clock_;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    QString engineName_;
    std::function<void(BrowserSubmission)> onSubmit_;
    QPointer<QMessageBox> confirmation_;
    std::optional<std::size_t> pressedRow_;
};

}  // namespace qiv
