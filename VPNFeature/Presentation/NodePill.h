#pragma once

#include <QtCore/QString>

#include <optional>
#include <string>

namespace qiv {

// What the node pill shows: a place, automatic selection, or not known yet.
// Shown by the VPN page, the node list's current line and the menu bar.
class NodePill {
public:
    // Declaration order is part of the API.
    enum class Kind { Region, Auto, Loading };

    static NodePill region(std::optional<std::string> countryCode, QString label, std::optional<QString> tag,
                           bool maintenance) {
        NodePill pill(Kind::Region);
        pill.countryCode_ = std::move(countryCode);
        pill.label_ = std::move(label);
        pill.tag_ = std::move(tag);
        pill.maintenance_ = maintenance;
        return pill;
    }
    static NodePill automatic() { return NodePill(Kind::Auto); }
    static NodePill loading() { return NodePill(Kind::Loading); }

    Kind kind() const noexcept { return kind_; }
    // Region's fields; empty for the other cases.
    const std::optional<std::string>& countryCode() const noexcept { return countryCode_; }
    const QString& label() const noexcept { return label_; }
    const std::optional<QString>& tag() const noexcept { return tag_; }
    bool maintenance() const noexcept { return maintenance_; }

    bool operator==(const NodePill&) const = default;

private:
    explicit NodePill(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<std::string> countryCode_;
    QString label_;
    std::optional<QString> tag_;
    bool maintenance_ = false;
};

}  // namespace qiv
