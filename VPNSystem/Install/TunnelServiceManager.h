#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qiv {

// How the service manager sees one unit, in its own words
// ("loaded"/"not-found"/"masked", "active"/"failed"/..., "enabled"/"disabled"/...).
struct TunnelServiceUnitState {
    std::string loadState;
    std::string activeState;
    std::string unitFileState;

    bool operator==(const TunnelServiceUnitState&) const = default;
};

// The service manager that runs the installed tunnel program.
class TunnelServiceManager {
public:
    virtual ~TunnelServiceManager() = default;

    // Nothing when the manager gave no answer.
    virtual QCoro::Task<std::optional<TunnelServiceUnitState>> unitState(std::string unit) = 0;
};

}  // namespace qiv
