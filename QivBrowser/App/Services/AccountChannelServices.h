#pragma once

#include "DomainKit/Account/AccountServices.h"

namespace qiv {

class APIClient;
class SessionStore;

// The account services' channel functions over the backend: the scope of the
// stored session, and the channel read and bind held to that scope. A request
// is checked against the stored session before it is sent and bound to its
// account and generation, so an account switch in between sends nothing for
// the wrong account. The client and the store must outlive the functions.
struct AccountChannelServices {
    // Sets channelScope, channelInfo and channelBind of `account`.
    static void install(AccountServices& account, APIClient& client, SessionStore& sessions);

    // Main thread: the stored session's account and generation; none without
    // a session or an account, or when another session was stored meanwhile.
    static AccountServices::ChannelScopeFunction scope(SessionStore& sessions);
    // The bound code; a not-modified answer is a decoding error.
    static AccountServices::ChannelInfoFunction info(APIClient& client, SessionStore& sessions);
    // Binds the code (with an empty ticket) and answers the code now bound.
    static AccountServices::ChannelBindFunction bind(APIClient& client, SessionStore& sessions);
};

}  // namespace qiv
