#pragma once

#include "CoreKit/KeyValueStore.h"

namespace qiv {

// Remembers, also across launches, that the tunnel program's configuration
// store still has to be emptied: a clear that was not confirmed is tried again.
class TunnelPendingClearFlag {
public:
    virtual ~TunnelPendingClearFlag() = default;

    virtual bool isPending() const = 0;
    virtual void set(bool pending) = 0;
};

// The flag in the application's settings. Raising it stores true; taking it
// down removes the key instead of storing false.
class SettingsPendingClearFlag final : public TunnelPendingClearFlag {
public:
    static constexpr const char* key = "vpn.tunnelConfigPendingClear";

    // `settings` must outlive the flag.
    explicit SettingsPendingClearFlag(KeyValueStore& settings) : settings_(settings) {}

    bool isPending() const override;
    void set(bool pending) override;

private:
    KeyValueStore& settings_;
};

}  // namespace qiv
