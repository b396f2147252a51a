// The connection to the server that a joined bus runs over: the socketcand
// client (SocketcandClient.h), or a test's stand-in that hands frames over
// by hand.
#pragma once

#include "simulator/joined/ClientExchange.h"

namespace zarnsim {

class ServerLink {
  public:
    virtual ~ServerLink() = default;
    // Joins the server's bus; waits a few seconds at most. False when it
    // could not (it has said why and left nothing running).
    virtual bool Start(ClientExchange& exchange) = 0;
    // Ends everything Start began; also when Start was never called.
    virtual void Stop() = 0;
};

} // namespace zarnsim
