#pragma once
// The hall's HTTP server: the API over a store, with its limits.

#include <cstdint>
#include <string>

#include "hall/Store.h"
#include "headless/HallVerify.h"

namespace zendrak::hall {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;     // 0: any free port (the log's first line names it)
    std::string pageDir; // served at /play/ when not empty
    std::size_t maxBody = 1 << 20;
    VerifyLimits verify;
    double submitsPerSecond = 10; // per address, refilled continuously; 0: no limit
    double submitBurst = 30;
    int threads = 64;    // requests handled at once
    int waiting = 256;   // connections accepted beyond that, waiting for a thread
    int readTimeout = 5; // seconds for each read of a request
    int idleTimeout = 5; // seconds a kept-alive connection may stay idle
    int keepAliveRequests = 100;
};

// Serves until SIGTERM or SIGINT, then finishes the requests in flight and returns 0; 1 when
// the address cannot be bound. The first line on stderr says where it listens.
int serve(Store& store, const ServerOptions& options);

} // namespace zendrak::hall
