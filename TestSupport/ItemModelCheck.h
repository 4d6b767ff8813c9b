#pragma once

#include "TestSupport/LogCapture.h"

#include <QtCore/QStringList>
#include <QtTest/QAbstractItemModelTester>

#include <memory>

class QAbstractItemModel;

namespace qiv::test {

// Qt's model tester over `model` for as long as the check lives: every
// insertion, removal, move, reset and change of data is checked against the
// rules of item models as it happens. A breach fails the running test when
// the check ends (and shows in `faults()` before). Captures the log while it
// lives, so it must not overlap another LogCapture.
class ItemModelCheck {
public:
    explicit ItemModelCheck(QAbstractItemModel& model);
    ~ItemModelCheck();
    ItemModelCheck(const ItemModelCheck&) = delete;
    ItemModelCheck& operator=(const ItemModelCheck&) = delete;

    QStringList faults() const;

private:
    LogCapture log_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

}  // namespace qiv::test
