#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtCore/QObject>

#include <string>
#include <vector>

namespace qiv::test {

// The notices a model gives its views, as words ("change 2-2", "insert 0-1",
// "remove 3-3", "move 4->1", "reset", "layout"), collected until `take`.
class ModelNotices {
public:
    explicit ModelNotices(QAbstractItemModel& model) {
        const auto range = [](const char* word, int first, int last) {
            return std::string(word) + " " + std::to_string(first) + "-" + std::to_string(last);
        };
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this, range](const QModelIndex& from, const QModelIndex& to) {
                             notices_.push_back(range("change", from.row(), to.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this, range](const QModelIndex&, int first, int last) {
                             notices_.push_back(range("insert", first, last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this, range](const QModelIndex&, int first, int last) {
                             notices_.push_back(range("remove", first, last));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &context_,
                         [this](const QModelIndex&, int first, int, const QModelIndex&, int destination) {
                             notices_.push_back("move " + std::to_string(first) + "->" + std::to_string(destination));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_, [this] { notices_.push_back("reset"); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context_,
                         [this] { notices_.push_back("layout"); });
    }

    // The notices since the last call, joined by ", ".
    std::string take() {
        std::string all;
        for (const auto& notice : notices_) all += (all.empty() ? "" : ", ") + notice;
        notices_.clear();
        return all;
    }

private:
    QObject context_;
    std::vector<std::string> notices_;
};

}  // namespace qiv::test
