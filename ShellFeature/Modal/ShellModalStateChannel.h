#pragma once

#include "ShellFeature/Modal/ShellModalClass.h"

#include <QtCore/QObject>

#include <optional>

namespace qiv {

// A source's wish for a window-modal layer: a class, or none for nothing to
// show. Holds its current value and announces every value sent, repeats
// included; the modal host reads the current value when it starts observing.
// Main thread.
class ShellModalStateChannel : public QObject {
    Q_OBJECT

public:
    explicit ShellModalStateChannel(std::optional<ShellModalClass> initial = std::nullopt, QObject* parent = nullptr)
        : QObject(parent), value_(initial) {}

    std::optional<ShellModalClass> value() const { return value_; }

    void send(std::optional<ShellModalClass> value) {
        value_ = value;
        Q_EMIT sent(value);
    }

Q_SIGNALS:
    void sent(std::optional<ShellModalClass> value);

private:
    std::optional<ShellModalClass> value_;
};

}  // namespace qiv
