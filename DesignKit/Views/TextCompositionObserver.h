#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QLineEdit;

namespace qiv {

// Keeps a screen's Boolean equal to whether an input method is composing in
// one given line edit (pinyin typed, no candidate chosen yet), which the line
// edit itself does not tell. An event filter on that field: a non-empty
// preedit means composing, a commit or an empty preedit means not, losing
// focus means not; each input-method event is checked again one event-loop
// turn later. The bound value is written only when it changes. Main thread.
class TextCompositionObserver : public QObject {
    Q_OBJECT
public:
    // The screen's Boolean: read to compare, written only with a new value.
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    TextCompositionObserver(QLineEdit& field, Binding binding, QObject* parent = nullptr);
    ~TextCompositionObserver() override;

    // The screen's latest binding; the field stays the same.
    void setBinding(Binding binding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(bool composing);

    // Held as a QObject: when the field owns this observer, the field is only
    // a QObject by the time its children go, and a QLineEdit pointer to it
    // would be a downcast of the wrong type.
    QPointer<QObject> field_;
    // Only compared: events still arrive while the field is being destroyed,
    // when it is no longer a QLineEdit.
    const QObject* watched_;
    Binding binding_;
    bool preedit_ = false;  // what the last input-method event left
};

}  // namespace qiv
