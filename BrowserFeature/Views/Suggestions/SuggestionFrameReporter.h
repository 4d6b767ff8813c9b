#pragma once

#include "BrowserFeature/Search/BrowserSuggestionDismissal.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <vector>

class QWidget;

namespace qiv {

// Keeps a field's or a panel's frame in the window's suggestion dismissal: the
// widget's rectangle mapped into its window's coordinates (mapTo), written when
// it is shown and whenever it or one of its ancestors moves or resizes, and
// removed when it is hidden or destroyed. A panel reports its drawn panel
// rectangle, not its shadow. The dismissal must outlive the reporter; the
// reporter is a child of the widget.
class SuggestionFrameReporter : public QObject {
    Q_OBJECT

public:
    // `inner` is the reported part of the widget, in its own coordinates; the
    // whole widget when empty.
    SuggestionFrameReporter(QWidget& widget, BrowserSuggestionDismissal& dismissal,
                            BrowserSuggestionDismissal::Field field, bool isPanel, QMargins inner = {});
    ~SuggestionFrameReporter() override;

    // The frame now reported; none while hidden.
    std::optional<QRectF> reported() const { return reported_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void report();
    void write(std::optional<QRectF> frame);

    QPointer<QWidget> widget_;
    BrowserSuggestionDismissal& dismissal_;
    BrowserSuggestionDismissal::Field field_;
    bool isPanel_;
    QMargins inner_;
    std::vector<QPointer<QWidget>> ancestors_;
    std::optional<QRectF> reported_;
};

}  // namespace qiv
