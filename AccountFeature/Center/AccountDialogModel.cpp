#include "AccountFeature/Center/AccountDialogModel.h"

namespace qiv {

AccountDialogModel::AccountDialogModel(QObject* parent) : QObject(parent), state_([this] { Q_EMIT changed(); }) {}

void AccountDialogModel::open(AccountModal modal) {
    state_.mutate([&](State& s) { s.modal = std::move(modal); });
}

void AccountDialogModel::close() {
    state_.mutate([](State& s) { s.modal.reset(); });
}

void AccountDialogModel::showToast(QString text) {
    state_.mutate([&](State& s) { s.toast = std::move(text); });
}

void AccountDialogModel::consumeToast() {
    state_.mutate([](State& s) { s.toast.reset(); });
}

}  // namespace qiv
