#pragma once

#include <QtCore/QString>

#include <utility>

namespace qiv {

// Where the load of one resource a screen shows stands: not begun, running,
// in, or failed with the text to show.
class LoadState {
public:
    enum class Kind { Failed, Idle, Loading, Loaded };

    LoadState() = default;
    static LoadState failed(QString text) { return LoadState(Kind::Failed, std::move(text)); }
    static LoadState idle() { return {}; }
    static LoadState loading() { return LoadState(Kind::Loading, {}); }
    static LoadState loaded() { return LoadState(Kind::Loaded, {}); }

    Kind kind() const noexcept { return kind_; }
    // Failed's text; empty otherwise.
    const QString& text() const noexcept { return text_; }

    bool operator==(const LoadState&) const = default;

private:
    LoadState(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_ = Kind::Idle;
    QString text_;
};

}  // namespace qiv
