// zendrak-hall: the hall of fame's server, and the commands around its table.

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "hall/Export.h"
#include "hall/Server.h"
#include "hall/Store.h"
#include "hall/Text.h"
#include "headless/HallVerify.h"

using namespace zendrak;
using namespace zendrak::hall;

namespace {

// Printed only for --help; usage() just points to it. An option added to parseArgs needs a line
// here.
constexpr const char* kUsage =
    "usage: zendrak-hall serve [--listen ADDR:PORT] [--store STORE] [--page DIR]\n"
    "                          [--rate N] [--burst N] [--threads N]\n"
    "       zendrak-hall reverify [--store STORE]\n"
    "       zendrak-hall export [--store STORE] FILE\n"
    "       zendrak-hall submit URL FILE\n"
    "STORE is sqlite:PATH (by default sqlite:$XDG_DATA_HOME/zendrak-hall/hall.sqlite)\n"
    "or postgresql://...\n";

// Returns the exit status for wrong usage, so that a command can end with "return usage(...)". The
// reason often quotes an argument, hence safeLine.
int usage(const std::string& why) {
    std::fprintf(stderr, "zendrak-hall: %s (zendrak-hall --help says how)\n",
                 safeLine(why).c_str());
    return 2;
}

struct Args {
    std::vector<std::string> positional;
    // Worked out from the environment whenever an Args is made, even if --store replaces it later.
    std::string store = defaultStore();
    std::string listen = "127.0.0.1:8080";
    std::string page;
    // The numbers stay text until serveCommand reads them; empty means not given.
    std::string rate;
    std::string burst;
    std::string threads;
};

// Options of the commands; false with why set for wrong usage.
bool parseArgs(int argc, char** argv, Args& args, std::string& why) {
    // Starts after the program's name and the command.
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves the loop's own i past it, so that the value is not
        // read again as an option or a positional. A value that starts with a dash is taken as it
        // is.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                why = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--store" || a == "--listen" || a == "--page" || a == "--rate" || a == "--burst" ||
            a == "--threads") {
            // The chain must name each option of the condition above: one that is missing here
            // would end up in threads.
            std::string& out = a == "--store"    ? args.store
                               : a == "--listen" ? args.listen
                               : a == "--page"   ? args.page
                               : a == "--rate"   ? args.rate
                               : a == "--burst"  ? args.burst
                                                 : args.threads;
            if (!value(out)) {
                return false;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            why = "unknown option " + a;
            return false;
        } else {
            // A lone "-" comes here too, as the option test wants more than one character.
            args.positional.push_back(a);
        }
    }
    return true;
}

// Empty text is no error and leaves out as it was, which is how an option not given keeps its
// default. Otherwise the whole text must be a number from 0 to most: "1e3" gives 1000, "12x" is
// refused.
bool number(const std::string& text, double most, double& out) {
    if (text.empty()) {
        return true;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (end == text.c_str() || *end != '\0' || !(v >= 0 && v <= most)) {
        return false;
    }
    out = v;
    return true;
}

// A new thread inherits the signal mask, so this must run before any thread starts; a thread made
// earlier could still be ended by SIGTERM or SIGINT. Blocked signals stay pending until they are
// taken. With SIGPIPE ignored, a write to a closed connection fails with an error instead of
// ending the process.
void blockStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

int serveCommand(const Args& args) {
    if (!args.positional.empty()) {
        return usage("serve takes no " + args.positional.front());
    }
    ServerOptions options;
    // The last colon, because an IPv6 address has colons of its own.
    const std::size_t colon = args.listen.rfind(':');
    double port = -1;
    // With nothing after the colon number() succeeds and port stays -1, so the tests after it are
    // what refuse that case.
    if (colon == std::string::npos || !number(args.listen.substr(colon + 1), 65535, port) ||
        port < 0 || colon + 1 == args.listen.size()) {
        return usage("--listen takes ADDR:PORT, not " + args.listen);
    }
    options.host = args.listen.substr(0, colon);
    // Brackets only set an IPv6 address apart from its port, so the host is passed on without
    // them.
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
        options.host = options.host.substr(1, options.host.size() - 2);
    }
    options.port = static_cast<int>(port);
    options.pageDir = args.page;
    // Starts from the default, which number() keeps when --threads is not given, and goes through
    // a double because that is what number() writes.
    double threads = options.threads;
    if (!number(args.rate, 1e9, options.submitsPerSecond) ||
        !number(args.burst, 1e9, options.submitBurst) || !number(args.threads, 4096, threads) ||
        threads < 1) {
        return usage("--rate and --burst take a number, --threads 1 to 4096");
    }
    options.threads = static_cast<int>(threads);
    blockStopSignals(); // before the store starts its thread
    try {
        const std::unique_ptr<Store> store = openStore(args.store);
        // The store lives until serve returns. A StoreError that leaves serve ends here too, not
        // only one from opening.
        return serve(*store, options);
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zendrak-hall: %s\n", safeLine(e.what()).c_str());
        return 1;
    }
}

bool sameRun(const Run& a, const StoredRun& b) {
    // A fresh run's name is still in the game's bytes while the stored one is UTF-8, so it is
    // converted first. The flag timed and the time of receipt are outside Run, and playing again
    // does not yield them.
    return nameUtf8(a.name) == b.run.name && a.score == b.run.score && a.level == b.run.level &&
           a.speed == b.run.speed && a.keys == b.run.keys && a.pacedNs == b.run.pacedNs;
}

std::string describe(const StoredRun& r) {
    return "score " + std::to_string(r.run.score) + " level " + std::to_string(r.run.level) +
           " speed " + std::string(1, r.run.speed) + " keys " + std::to_string(r.run.keys);
}

// Plays each stored replay again and compares game by game. The exit status is 0 when all agree, 1
// when a run differs and 2 when the store fails, so a script can tell a changed result from a
// broken store.
int reverifyCommand(const Args& args) {
    if (!args.positional.empty()) {
        return usage("reverify takes no " + args.positional.front());
    }
    try {
        const std::unique_ptr<Store> store = openStore(args.store);
        std::uint64_t replays = 0;
        std::uint64_t differ = 0;
        VerifyLimits limits;
        // Only the count of reads is lifted; the limit on time stays at its default.
        limits.maxReads = std::numeric_limits<std::uint64_t>::max(); // the table's own replays
        store->forEachReplay([&](const std::string& text, const std::vector<StoredRun>& runs) {
            ++replays;
            const Verdict v = verifyReplay(text, "replay", limits);
            // The longer of the two lists, so that a game missing on either side counts. With two
            // stored and one played now, the second is reported as "no such game". A refused
            // replay has no runs, so each of its stored runs differs.
            const std::size_t n = std::max(v.runs.size(), runs.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (i < v.runs.size() && i < runs.size() && sameRun(v.runs[i], runs[i])) {
                    continue;
                }
                ++differ;
                const std::string id =
                    i < runs.size() ? runs[i].id
                                    : runs.front().replayId + " game " + std::to_string(i + 1);
                std::string now;
                if (!v.refusal.empty()) {
                    now = "refused now: " + v.refusal;
                } else if (i < v.runs.size()) {
                    StoredRun fresh;
                    fresh.run = v.runs[i];
                    now = "now " + describe(fresh);
                } else {
                    now = "now no such game";
                }
                // Differences go to stdout and the closing count to stderr, so the list can be
                // piped alone. The temporary strings behind c_str() live until the printf call is
                // over.
                std::printf("%s: stored %s, %s\n", id.c_str(),
                            i < runs.size() ? describe(runs[i]).c_str() : "nothing",
                            safeLine(now).c_str());
            }
        });
        std::fprintf(stderr, "zendrak-hall: %llu replays played again, %llu runs differ\n",
                     static_cast<unsigned long long>(replays),
                     static_cast<unsigned long long>(differ));
        return differ > 0 ? 1 : 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zendrak-hall: %s\n", safeLine(e.what()).c_str());
        return 2;
    }
}

int exportCommand(const Args& args) {
    if (args.positional.size() != 1) {
        return usage("export takes one FILE");
    }
    try {
        const std::unique_ptr<Store> store = openStore(args.store);
        // The exit status is 0 only when exportTable returns; a StoreError from it or from the
        // opening gives 1.
        exportTable(*store, args.positional[0]);
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "zendrak-hall: %s\n", safeLine(e.what()).c_str());
        return 1;
    }
}

std::string ordinal(std::int64_t n) {
    const std::int64_t tens = n % 100;
    const std::int64_t ones = n % 10;
    // 11 to 13 are tested first, on the last two digits, since their last digit alone would
    // mislead: 111 is "111th", but 121 is "121st".
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

int submitCommand(const Args& args) {
    if (args.positional.size() != 2) {
        return usage("submit takes URL FILE");
    }
    std::string url = args.positional[0];
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        return usage("submit's URL starts with http:// or https://, not " + url);
    }
    const std::string& path = args.positional[1];
    // Binary, so that the server gets the file's bytes with no line ends changed.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zendrak-hall: %s: %s\n", safeLine(path).c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    httplib::Client client(url);
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(30, 0);
    const httplib::Result res = client.Post("/api/runs", text.str(), "text/plain");
    // False only when no HTTP answer came. An answer with an error status passes and is handled
    // below.
    if (!res) {
        std::fprintf(stderr, "zendrak-hall: %s: %s\n", safeLine(url).c_str(),
                     httplib::to_string(res.error()).c_str());
        return 1;
    }
    nlohmann::json body;
    try {
        // Parsed before the status is looked at, because a refusal carries its reason in JSON as
        // well. An HTML error page from a proxy, say, ends in the catch.
        body = nlohmann::json::parse(res->body);
    } catch (const nlohmann::json::exception&) {
        std::fprintf(stderr, "zendrak-hall: %s answered %d, not the hall's JSON\n",
                     safeLine(url).c_str(), res->status);
        return 1;
    }
    if (res->status != 200 && res->status != 201) {
        std::string why = body.value("error", std::string("no reason given"));
        // The server names the file "replay": say the player's own name for it.
        if (why.rfind("replay", 0) == 0) {
            why = path + why.substr(6);
        }
        std::fprintf(stderr, "zendrak-hall: %s (%d)\n", safeLine(why).c_str(), res->status);
        return 1;
    }
    for (const auto& run : body.at("runs")) {
        // One line for each game in the replay. Status 200 marks a replay the table had before,
        // 201 a new one. The name comes from the server, so control bytes in it are escaped for
        // the terminal.
        const std::string line = ordinal(run.at("place").get<std::int64_t>()) + ": " +
                                 safeLine(run.at("name").get<std::string>()) + " " +
                                 std::to_string(run.at("score").get<std::int64_t>()) + " level " +
                                 std::to_string(run.at("level").get<std::int64_t>()) + " speed " +
                                 run.at("speed").get<std::string>() +
                                 (run.at("timed").get<bool>() ? ", timed" : "") +
                                 (res->status == 200 ? " (already there)" : "") + "  " + url +
                                 run.at("link").get<std::string>();
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage("a command is missing");
    }
    const std::string command = argv[1];
    // Recognised only in the command's place and before parseArgs, which would call it an unknown
    // option.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Args args;
    std::string why;
    // Options are read before the command is looked up, so a bad option is reported first even
    // when the command is unknown too.
    if (!parseArgs(argc, argv, args, why)) {
        return usage(why);
    }
    if (command == "serve") {
        return serveCommand(args);
    }
    if (command == "reverify") {
        return reverifyCommand(args);
    }
    if (command == "export") {
        return exportCommand(args);
    }
    if (command == "submit") {
        return submitCommand(args);
    }
    return usage("unknown command " + command);
}
