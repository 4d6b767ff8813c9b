#include "TestSupport/ItemModelCheck.h"

#include <gtest/gtest.h>

namespace qiv::test {

ItemModelCheck::ItemModelCheck(QAbstractItemModel& model)
    : tester_(std::make_unique<QAbstractItemModelTester>(&model,
                                                         QAbstractItemModelTester::FailureReportingMode::Warning)) {}

ItemModelCheck::~ItemModelCheck() {
    tester_.reset();
    for (const QString& fault : faults()) ADD_FAILURE() << "item model: " << fault.toStdString();
}

QStringList ItemModelCheck::faults() const {
    QStringList found;
    for (const auto& line : log_.lines())
        if (line.category == QStringLiteral("qt.modeltest") && line.level != QtDebugMsg) found << line.text;
    return found;
}

}  // namespace qiv::test
