#pragma once

#include <QtCore/QString>

#include <utility>

namespace qiv {

// The state of one loaded resource (the catalogue, the areas).
class VPNLoadState {
public:
    enum class Kind { Failed, Idle, Loading, Loaded };

    static VPNLoadState failed(QString text) { return VPNLoadState(Kind::Failed, std::move(text)); }
    static VPNLoadState idle() { return VPNLoadState(Kind::Idle, {}); }
    static VPNLoadState loading() { return VPNLoadState(Kind::Loading, {}); }
    static VPNLoadState loaded() { return VPNLoadState(Kind::Loaded, {}); }

    Kind kind() const noexcept { return kind_; }
    // Failed's text; empty otherwise.
    const QString& text() const noexcept { return text_; }

    bool operator==(const VPNLoadState&) const = default;

private:
    VPNLoadState(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;
};

}  // namespace qiv
