#include "DesignKit/Views/QivRowsInSightEngine.h"

#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <set>
#include <utility>

namespace qiv {

namespace {

bool holdsKeyboard(const QWidget& widget) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == &widget || widget.isAncestorOf(focused));
}

// Places the rows again on what moves them in sight.
class QivRowsInSightFollower final : public QObject {
public:
    QivRowsInSightFollower(QivRowsInSightEngine& engine, QWidget& host, QAbstractScrollArea& scroll)
        : QObject(&host), engine_(engine), host_(host), viewport_(scroll.viewport()) {
        host_.installEventFilter(this);
        viewport_->installEventFilter(this);
        connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { moved(); });
    }
    ~QivRowsInSightFollower() override {
        host_.removeEventFilter(this);
        if (viewport_) viewport_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &host_ && type == QEvent::Move)
            moved();
        else if ((watched == &host_ || watched == viewport_) && type == QEvent::Resize)
            engine_.place();
        return QObject::eventFilter(watched, event);
    }

private:
    // The first scroll of a turn places the rows at once; those after it in the same turn (a burst of wheel
    // events taken together when the program fell behind) place them once, where the last one left the
    // list, before the next frame is drawn (that is asked for at a lower priority). Rows made for every
    // step of a burst would not be drawn, and each would wait for the turn's end to be deleted.
    void moved() {
        if (turnPlaced_) {
            pending_ = true;
            return;
        }
        turnPlaced_ = true;
        engine_.place();
        QMetaObject::invokeMethod(
            this,
            [this] {
                turnPlaced_ = false;
                if (!std::exchange(pending_, false)) return;
                engine_.place();
            },
            Qt::QueuedConnection);
    }

    QivRowsInSightEngine& engine_;
    QWidget& host_;
    QPointer<QWidget> viewport_;
    bool turnPlaced_ = false;
    bool pending_ = false;
};

}  // namespace

QivRowsInSightEngine::QivRowsInSightEngine(QWidget& host, Layout layout, Make make)
    : host_(host), layout_(std::move(layout)), make_(std::move(make)) {}

// The host outlives its members: what follows for this engine goes first.
QivRowsInSightEngine::~QivRowsInSightEngine() {
    delete follower_.data();
}

void QivRowsInSightEngine::follow(QAbstractScrollArea& scroll) {
    delete follower_.data();
    follower_ = new QivRowsInSightFollower(*this, host_, scroll);
}

void QivRowsInSightEngine::place() {
    // Asked for again from a call out: once this one is done, on what is true then.
    if (placing_) {
        again_ = true;
        return;
    }
    placing_ = true;
    for (int pass = 0; pass < 4; ++pass) {
        again_ = false;
        placeOnce();
        if (!again_) break;
    }
    placing_ = false;
}

void QivRowsInSightEngine::placeOnce() {
    std::vector<Row> rows = layout_();
    std::set<QString> listed;
    std::erase_if(rows, [&listed](const Row& row) { return !listed.insert(row.key).second; });
    // The keyboard's row stays wherever it went, while its key is listed.
    if (locate_) {
        QString holder;
        for (const auto& [key, made] : made_)
            if (holdsKeyboard(*made.widget)) holder = key;
        if (!holder.isNull() && !listed.contains(holder)) {
            if (std::optional<Row> at = locate_(holder)) {
                at->key = holder;
                listed.insert(holder);
                rows.push_back(std::move(*at));
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
    for (const Row& row : rows) obtain(row);
    // The map settled before any widget is hidden: hiding one can move the keyboard.
    std::map<QString, int> indexOf;
    for (const Row& row : rows) indexOf.emplace(row.key, row.index);
    std::vector<QWidget*> gone;
    for (auto it = made_.begin(); it != made_.end();) {
        const auto found = indexOf.find(it->first);
        if (found == indexOf.end()) {
            gone.push_back(it->second.widget);
            it = made_.erase(it);
            continue;
        }
        it->second.index = found->second;
        ++it;
    }
    for (QWidget* widget : gone) {
        if (home_ && holdsKeyboard(*widget)) home_->setFocus(Qt::OtherFocusReason);
        retire(widget);
    }
    QWidget* previous = nullptr;
    for (const Row& row : rows) {
        // Looked up each time: a call out may have retired it.
        QWidget* widget = this->widget(row.key);
        if (!widget) continue;
        widget->setGeometry(row.geometry);
        if (shown_) shown_(*widget, row);
        if (this->widget(row.key) != widget) continue;
        widget->setVisible(true);
        QWidget* stop = focus_ ? focus_(*widget) : widget;
        if (!stop || !(stop->focusPolicy() & Qt::TabFocus)) continue;
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

QWidget* QivRowsInSightEngine::obtain(const Row& row) {
    if (QWidget* kept = widget(row.key)) return kept;
    QWidget* made = make_(row, &host_);
    const auto [at, added] = made_.emplace(row.key, Made{made, row.index});
    if (added) return made;
    // Made meanwhile by a call out of `make`: one widget a key.
    QWidget* first = at->second.widget;
    retire(made);
    return first;
}

QWidget* QivRowsInSightEngine::widget(const QString& key) const {
    const auto found = made_.find(key);
    return found == made_.end() ? nullptr : found->second.widget;
}

std::vector<std::pair<int, QWidget*>> QivRowsInSightEngine::indexed() const {
    std::vector<std::pair<int, QWidget*>> made;
    made.reserve(made_.size());
    for (const auto& [key, each] : made_) made.emplace_back(each.index, each.widget);
    std::stable_sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return made;
}

std::vector<QWidget*> QivRowsInSightEngine::inOrder() const {
    std::vector<QWidget*> widgets;
    for (const auto& [index, widget] : indexed()) widgets.push_back(widget);
    return widgets;
}

void QivRowsInSightEngine::retireUnless(const std::function<bool(const QString& key, QWidget& widget)>& keep) {
    std::vector<std::pair<QString, QWidget*>> made;
    made.reserve(made_.size());
    for (const auto& [key, each] : made_) made.emplace_back(key, each.widget);
    for (const auto& [key, widget] : made) {
        if (keep(key, *widget)) continue;
        // Still the key's widget only if no call out of `keep` replaced it.
        const auto found = made_.find(key);
        if (found == made_.end() || found->second.widget != widget) continue;
        made_.erase(found);
        retire(widget);
    }
}

void QivRowsInSightEngine::retireAll() {
    std::vector<QWidget*> gone;
    for (const auto& [key, each] : made_) gone.push_back(each.widget);
    made_.clear();
    for (QWidget* widget : gone) retire(widget);
}

void QivRowsInSightEngine::retire(const QString& key) {
    const auto found = made_.find(key);
    if (found == made_.end()) return;
    QWidget* widget = found->second.widget;
    made_.erase(found);
    retire(widget);
}

void QivRowsInSightEngine::retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace qiv
