#pragma once

#include <QtCore/QString>

namespace qiv {

// One numbered step of the authorization guide (index from 1).
struct AuthorizationGuideStep {
    // Declaration order is part of the API.
    enum class State { Pending, Current, Done, Failed };

    int index = 0;
    QString title;
    QString detail;
    State state = State::Pending;

    bool operator==(const AuthorizationGuideStep&) const = default;
};

}  // namespace qiv
