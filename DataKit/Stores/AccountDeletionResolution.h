#pragma once

namespace qiv {

// How a pending account deletion was concluded by some other request: the
// API client records it, the deletion's runner takes it once.
enum class AccountDeletionResolution {
    Deleted,
    NotDeleted,
    Unconfirmed,
    Banned,
};

}  // namespace qiv
