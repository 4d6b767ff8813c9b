#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <vector>

class QWidget;

namespace qiv {

// Keeps the keyboard where the user left it when a part of a window goes: a
// sheet, a modal card or a page that held the focus and hides hands it back to
// the control that had it before the sheet or card came up, when that still
// shows, else to the window itself (whose shortcuts still work). Left alone,
// Qt gives it to the next field of the window's focus chain, which is often
// the title bar's search field, and the next keys are typed there. Separate
// windows are WindowFocusReturn's. Watches shows and hides through an
// application event filter. Main thread; one for the application.
class InWindowFocusReturn : public QObject {
    Q_OBJECT

public:
    explicit InWindowFocusReturn(QObject* parent = nullptr);
    ~InWindowFocusReturn() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Layer {
        QPointer<QWidget> layer;
        QPointer<QWidget> returnFocus;
    };

    void layerShown(QWidget& layer);
    void hidden(QWidget& widget);

    std::vector<Layer> layers_;
};

}  // namespace qiv
