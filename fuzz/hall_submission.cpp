// A submission's body from any bytes, played as the hall plays it: within the server's bounds
// on the body and on the reads, the verdict is runs or one refusal, never a crash, a hang past
// the bound or a throw. A refusal is one line without a control code (the server logs it and
// sends it back); a run is what the game enters in its table; and the same body played again on
// the same thread's game gives the same verdict (nothing of one replay stays for the next).

#include <cstdint>
#include <string_view>

#include "Checks.h"
#include "hall/Server.h"
#include "headless/HallVerify.h"

using namespace zendrak::hall;
using zendrak::fuzz::require;

namespace {

bool sameRuns(const Verdict& a, const Verdict& b) {
    if (a.runs.size() != b.runs.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.runs.size(); ++i) {
        const Run& x = a.runs[i];
        const Run& y = b.runs[i];
        if (x.name != y.name || x.score != y.score || x.level != y.level || x.speed != y.speed ||
            x.keys != y.keys || x.pacedNs != y.pacedNs) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ServerOptions kServer;
    if (size > kServer.maxBody) {
        return 0; // answered 413 before it is read
    }
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const Verdict verdict = verifyReplay(body, "replay", kServer.verify);
    if (!verdict.refusal.empty()) {
        require(verdict.runs.empty());
        for (const char c : verdict.refusal) {
            require(static_cast<unsigned char>(c) >= 32 && c != 127);
        }
    } else {
        require(!verdict.runs.empty());
        require(!verdict.tooCostly);
        std::uint64_t keys = 0;
        for (const Run& run : verdict.runs) {
            require(run.name.size() <= 10);
            require(run.speed >= 'A' && run.speed <= 'I');
            require(run.level >= 1);
            require(run.keys > keys); // each game over comes after the one before
            require(run.pacedNs >= 0);
            keys = run.keys;
        }
        require(keys <= kServer.verify.maxReads);
    }
    const Verdict again = verifyReplay(body, "replay", kServer.verify);
    require(again.refusal == verdict.refusal);
    require(again.tooCostly == verdict.tooCostly);
    require(sameRuns(again, verdict));
    return 0;
}
