#pragma once

#include "CoreKit/Types.h"

#include <QCoro/QCoroTask>

#include <string>
#include <variant>

namespace qiv {

// How storing a payload in the tunnel program's configuration store ended.
class TunnelConfigDeliveryResult {
public:
    enum class Kind {
        Refused,      // the tunnel program answered with why it refused
        Unavailable,  // no connection answered; why the last attempt failed
        Stored,
    };

    static TunnelConfigDeliveryResult refused(std::string text) { return {Kind::Refused, std::move(text)}; }
    static TunnelConfigDeliveryResult unavailable(std::string text) { return {Kind::Unavailable, std::move(text)}; }
    static TunnelConfigDeliveryResult stored() { return {Kind::Stored, {}}; }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

    bool operator==(const TunnelConfigDeliveryResult&) const = default;

private:
    TunnelConfigDeliveryResult(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// The way configuration reaches the tunnel program's store.
class TunnelConfigDelivering {
public:
    virtual ~TunnelConfigDelivering() = default;

    // The encoded payload's exact bytes. Never throws.
    virtual QCoro::Task<TunnelConfigDeliveryResult> store(Bytes payload) = 0;
    // True only when the tunnel program confirmed its store is empty. Never throws.
    virtual QCoro::Task<bool> clear() = 0;
};

}  // namespace qiv
