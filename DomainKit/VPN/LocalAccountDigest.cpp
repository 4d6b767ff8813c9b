#include "DomainKit/VPN/LocalAccountDigest.h"

#include "CoreKit/Digest.h"

namespace qiv {

std::string LocalAccountDigest::of(std::string_view accountId) {
    return Digest::sha256Hex(accountId).substr(0, 16);
}

}  // namespace qiv
