#pragma once

#include "ShellFeature/Modal/ShellModalStateChannel.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace qiv {

// A feature's window-modal layer as it registers with the modal host.
struct ShellWindowModalSource {
    // Unique; registering another source under the same id replaces this one.
    QString id;
    // The source's wish, observed from registration on.
    QPointer<ShellModalStateChannel> state;
    // Builds the layer when the source wins; the main shell view takes ownership.
    std::function<QWidget*()> view;
    // Asks the source to close its layer; it answers by sending none.
    std::function<void()> dismiss;
};

}  // namespace qiv
