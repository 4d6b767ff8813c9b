#pragma once

// The local HTTP server lives beside the development backend, which serves on
// it too; the tests keep their names for it.
#include "DevBackend/HTTPServer/LocalHTTPServer.h"

namespace qiv::test {

using qiv::LocalHTTPServer;
using qiv::ReceivedRequest;
using qiv::ReplyGate;
using qiv::ServerReply;
using qiv::Trickle;

}  // namespace qiv::test
