#include "BrowserFeature/Views/Suggestions/SuggestionFrameReporter.h"

#include <QtCore/QEvent>
#include <QtWidgets/QWidget>

namespace qiv {

SuggestionFrameReporter::SuggestionFrameReporter(QWidget& widget, BrowserSuggestionDismissal& dismissal,
                                                 BrowserSuggestionDismissal::Field field, bool isPanel, QMargins inner)
    : QObject(&widget), widget_(&widget), dismissal_(dismissal), field_(field), isPanel_(isPanel), inner_(inner) {
    watchAncestors();
    report();
}

SuggestionFrameReporter::~SuggestionFrameReporter() {
    // Gone from the screen: a click there no longer counts as inside.
    if (reported_) write(std::nullopt);
}

void SuggestionFrameReporter::watchAncestors() {
    for (const auto& ancestor : ancestors_) {
        if (ancestor) ancestor->removeEventFilter(this);
    }
    ancestors_.clear();
    for (QWidget* w = widget_; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        ancestors_.emplace_back(w);
    }
}

void SuggestionFrameReporter::report() {
    if (!widget_ || !widget_->isVisible()) {
        if (reported_) write(std::nullopt);
        return;
    }
    const QRect local = widget_->rect().marginsRemoved(inner_);
    QWidget* window = widget_->window();
    const QRectF frame(widget_->mapTo(window, local.topLeft()), local.size());
    if (reported_ != frame) write(frame);
}

void SuggestionFrameReporter::write(std::optional<QRectF> frame) {
    reported_ = frame;
    if (isPanel_) {
        dismissal_.setPanelFrame(frame, field_);
    } else {
        dismissal_.setFieldFrame(frame, field_);
    }
}

bool SuggestionFrameReporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: report(); break;
        case QEvent::ParentChange:
            watchAncestors();
            report();
            break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qiv
