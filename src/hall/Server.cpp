/*
 * Runs an HTTP server that takes game replays, plays them again to check them, stores the runs
 * they hold and shows the ranking as JSON and as a page. serve() binds the socket, hands the
 * library a bounded pool and blocks until it is stopped. Hall registers the routes and holds what
 * the request threads share: the store, the rate limit, the verification slots, the kept answers
 * and the metrics. A submission passes the rate limit, the size and text checks, the session
 * token, verification and then the store; a refusal at one step ends it there.
 */
#include "hall/Server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <unordered_map>

#include "console/Cp437.h"
#include "console/Replay.h"
#include "hall/Crypto.h"
#include "hall/Session.h"
#include "hall/TablePage.h"
#include "hall/Text.h"

namespace zendrak::hall {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kSessionHeader = "Zendrak-Session";
// Both the highest limit a listing accepts and, plus one, the number of slots in topAnswers_, so a
// limit that passed the check is a valid index.
constexpr int kMostListed = 100;
constexpr std::int64_t kClockSkewMs = 5000; // a token from the future by more is not ours

// Wall time, not Clock: session tokens carry their time of issue, which has to be compared with
// the time of a later request. Durations inside the process use the steady Clock, which a change
// of the system's time does not move.
std::int64_t wallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t wallUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Microseconds since the epoch as UTC text with milliseconds, cut and not rounded: 1000000123456
// gives 1970-01-12T13:46:40.123Z, the last 456 microseconds dropped.
std::string isoTime(std::int64_t us) {
    const std::time_t seconds = static_cast<std::time_t>(us / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>((us / 1000) % 1000));
    return text;
}

// A histogram in Prometheus' sense: counts of observations at most each bound.
class Histogram {
  public:
    // The buckets are cumulative, so the loop does not stop at the first bound that fits: 0.003 s
    // adds one to the seven buckets from 0.005 up. An observation of 3 s fits no bound and shows
    // up just in count_ and sum_.
    void observe(double seconds) {
        const std::lock_guard<std::mutex> hold(lock_);
        for (std::size_t i = 0; i < kBounds.size(); ++i) {
            if (seconds <= kBounds[i]) {
                ++counts_[i];
            }
        }
        ++count_;
        sum_ += seconds;
    }
    // Appends the histogram to out in the Prometheus text format. The lock is held throughout, so
    // that buckets, sum and count come from the same set of observations.
    void write(std::string& out, const std::string& name, const std::string& help) {
        const std::lock_guard<std::mutex> hold(lock_);
        out += "# HELP " + name + " " + help + "\n# TYPE " + name + " histogram\n";
        for (std::size_t i = 0; i < kBounds.size(); ++i) {
            char bound[32];
            std::snprintf(bound, sizeof bound, "%g", kBounds[i]);
            out += name + "_bucket{le=\"" + bound + "\"} " + std::to_string(counts_[i]) + "\n";
        }
        // The format wants a last bucket without a bound that equals the count; count_ serves for
        // both, so it has no place in counts_.
        out += name + "_bucket{le=\"+Inf\"} " + std::to_string(count_) + "\n";
        char sum[40];
        std::snprintf(sum, sizeof sum, "%.9g", sum_);
        out += name + "_sum " + sum + "\n" + name + "_count " + std::to_string(count_) + "\n";
    }

  private:
    // Upper bounds in seconds, ascending. counts_ runs parallel to this array and its size is
    // written out separately, so the two sizes have to change together.
    static constexpr std::array<double, 10> kBounds = {0.0005, 0.001, 0.002, 0.005, 0.01,
                                                       0.025,  0.05,  0.1,   0.5,   2.0};
    std::mutex lock_;
    std::array<std::uint64_t, 10> counts_{};
    std::uint64_t count_ = 0;
    double sum_ = 0;
};

// lock guards byStatus alone. The histograms lock themselves and runsStored is atomic, so a
// request thread can record a time without waiting for the status table.
struct Metrics {
    std::mutex lock;
    std::map<int, std::uint64_t> byStatus;
    Histogram verify;
    Histogram store;
    std::atomic<std::uint64_t> runsStored{0};
};

// A token bucket for each address: rate tokens a second up to burst; a submission takes one.
class RateLimit {
  public:
    RateLimit(double rate, double burst) : rate_(rate), burst_(burst) {}
    // 0 when the submission may go, else the seconds until it may.
    int retryAfter(const std::string& address) {
        // A rate of zero or less turns the limit off, and also keeps the division below from
        // meeting a zero.
        if (rate_ <= 0) {
            return 0;
        }
        const Clock::time_point now = Clock::now();
        const std::lock_guard<std::mutex> hold(lock_);
        if (buckets_.size() > kMostAddresses) {
            prune(now);
        }
        // An address not seen before, or pruned since, starts with a full bucket. For a known one
        // try_emplace changes nothing, and the tokens earned since its last visit are added,
        // capped at burst_.
        auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
        Bucket& b = it->second;
        if (!fresh) {
            const std::chrono::duration<double> gone = now - b.last;
            b.tokens = std::min(burst_, b.tokens + gone.count() * rate_);
            b.last = now;
        }
        if (b.tokens >= 1) {
            b.tokens -= 1;
            return 0;
        }
        // Rounded up, so that a client who waits that long finds a whole token: with 0.25 tokens
        // left and a rate of 0.5 a second, 0.75 / 0.5 = 1.5 becomes 2. A refused call takes no
        // token, so asking again too early does not lengthen the wait.
        return static_cast<int>(std::ceil((1 - b.tokens) / rate_));
    }

  private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    static constexpr std::size_t kMostAddresses = 100'000;
    // Buckets full again are the same as none.
    void prune(Clock::time_point now) {
        // Called with lock_ held. The scan is linear, which is why it waits until the map has
        // grown past kMostAddresses; addresses still short of a full bucket stay, so the map can
        // remain above that size.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const std::chrono::duration<double> gone = now - it->second.last;
            it = it->second.tokens + gone.count() * rate_ >= burst_ ? buckets_.erase(it)
                                                                    : std::next(it);
        }
    }
    double rate_;
    double burst_;
    std::mutex lock_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// The server's threads: a fixed number, and a bounded queue of connections waiting for one.
// When the queue is full the accepting thread waits, and further connections wait in the
// kernel's backlog: the server never holds more than threads + waiting connections.
class BoundedPool : public httplib::TaskQueue {
  public:
    // The threads start in the constructor's body, when the members declared after threads_ are
    // already initialised: work() reads stopping_ at once.
    BoundedPool(int threads, int waiting) : most_(static_cast<std::size_t>(waiting)) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    // Called by the accepting thread, and blocks it while most_ jobs are waiting. Shutdown also
    // ends the wait, so that a full queue cannot hold up the stop.
    void enqueue(std::function<void()> fn) override {
        std::unique_lock<std::mutex> hold(lock_);
        room_.wait(hold, [this] { return jobs_.size() < most_ || stopping_; });
        jobs_.push_back(std::move(fn));
        ready_.notify_one();
    }
    // Returns once the queue is empty and the workers have ended. The flag is set under the lock:
    // a worker that has just found nothing to do, but does not sleep yet, would otherwise miss the
    // notification and never be joined.
    void shutdown() override {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
    }

  private:
    // One worker's loop. The queue is looked at before the end is considered: after shutdown the
    // workers go on taking jobs until none is left, so connections already accepted are still
    // served.
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> hold(lock_);
                ready_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) {
                    return; // stopping, every connection taken in served
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The job has left the queue, so there is room for one more. It runs with the lock
            // released; otherwise the pool would serve one connection at a time.
            room_.notify_one();
            job();
        }
    }
    std::size_t most_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Where UTF-8 breaks or a NUL stands: the byte's offset, or -1 for clean text.
std::int64_t badTextAt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // A NUL is valid UTF-8, so the decoder would not be expected to object to it; it is looked
        // for first.
        if (text[i] == '\0') {
            return static_cast<std::int64_t>(i);
        }
        char32_t ch = 0;
        const std::size_t n = readUtf8(text.substr(i), ch);
        // A length of 0 has to end the loop as well as the marker character, since i would not
        // move on and the loop would never finish.
        if (n == 0 || ch == kNoCharacter) {
            return static_cast<std::int64_t>(i);
        }
        i += n;
    }
    return -1;
}

// Accepts the ids that submit() builds: 64 lower-case hex digits, alone for a replay's first game
// or followed by "-" and a number of up to five digits, as in "-2" for the second. Upper-case hex
// is refused.
bool isRunId(const std::string& id) {
    if (id.size() < 64 || id.size() > 70) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        if (i < 64 ? !hex : !(i == 64 ? c == '-' : (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// The JSON form of a run, shared by the submission, listing and single-run answers. place counts
// from 1; submit() passes 0 when the store could not tell it. "verified" is constant because
// submit() stores nothing that verifyReplay refused.
Json runJson(const StoredRun& r, std::int64_t place) {
    return Json{
        {"id", r.id},
        {"replay", r.replayId},
        {"game", r.game},
        {"name", r.run.name},
        {"score", r.run.score},
        {"level", r.run.level},
        {"speed", std::string(1, r.run.speed)},
        {"keys", r.run.keys},
        {"paced_ms", r.run.pacedNs / 1'000'000},
        {"received", isoTime(r.receivedUs)},
        {"verified", true},
        {"timed", r.timed},
        {"place", place},
        {"link", "/api/runs/" + r.id},
    };
}

// dump() throws on a string that is not valid UTF-8, which is why submit() converts a run's name
// before it gets here.
void answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// log() reads the "error" key back from the body to add the reason to its line, so the two have to
// keep the same name.
void refuse(httplib::Response& res, int status, const std::string& why) {
    answer(res, status, Json{{"error", why}});
}

// One for each thread, since a connection's requests are handled on the pool thread that took it.
// The pre-routing handler sets it and log() clears it; the zero value means no start is known.
thread_local Clock::time_point requestStart;

// The request handlers and their shared state. They run on several pool threads at once, so
// members that change after construction are atomic or have a lock of their own. The store and the
// options are held by reference and must outlive the object.
class Hall {
  public:
    Hall(Store& store, const ServerOptions& options)
        : store_(store), options_(options), limit_(options.submitsPerSecond, options.submitBurst),
          secret_(store.secret()) {}

    // The handlers capture this, so the Hall has to live until the server has stopped listening.
    void route(httplib::Server& server) {
        server.Post("/api/runs",
                    [this](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) { submit(req, res, reader); });
        server.Get("/api/runs",
                   [this](const httplib::Request& req, httplib::Response& res) { list(req, res); });
        // The id may not contain a slash; otherwise this pattern, registered first, would also
        // take the /replay paths meant for the next route.
        server.Get(R"(/api/runs/([^/]+))",
                   [this](const httplib::Request& req, httplib::Response& res) { one(req, res); });
        server.Get(
            R"(/api/runs/([^/]+)/replay)",
            [this](const httplib::Request& req, httplib::Response& res) { replay(req, res); });
        // The token records when it was issued. A client asks for it before playing and sends it
        // back in the named header with the replay, which lets submit() compare the time gone by
        // with the length of the run.
        server.Get("/api/session", [this](const httplib::Request&, httplib::Response& res) {
            answer(
                res, 200,
                Json{{"token", makeSessionToken(secret_, wallMs())}, {"header", kSessionHeader}});
        });
        server.Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
            bool ok = false;
            // A store that throws counts as one that is not healthy: ok stays false and the answer
            // is 503.
            try {
                ok = store_.healthy();
            } catch (const StoreError&) {
            }
            res.status = ok ? 200 : 503;
            res.set_content(ok ? "ok\n" : "the store does not answer\n", "text/plain");
        });
        server.Get(
            "/", [this](const httplib::Request& req, httplib::Response& res) { table(req, res); });
        server.Get("/hall.css", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content(std::string(tableCss()), "text/css; charset=utf-8");
        });
        server.Get("/metrics",
                   [this](const httplib::Request&, httplib::Response& res) { metrics(res); });
        // Runs before a route is chosen. Unhandled tells the library to go on with the routing;
        // the headers set here stay on the response that the handler then fills.
        server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
            requestStart = Clock::now();
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_header("Content-Security-Policy", kPagePolicy);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The last resort for what a handler lets through. StoreError is dealt with in the
        // handlers themselves, mostly as 503, so what arrives here is answered with 500.
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
                std::string why = "the server failed";
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& x) {
                    why += std::string(": ") + x.what();
                } catch (...) {
                }
                refuse(res, 500, why);
            });
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            // The library calls this for error statuses set by the handlers too. Their answers
            // already have a body with a better reason, so just the empty ones are filled in.
            if (res.body.empty()) {
                const char* why = res.status == 413   ? "the body is larger than 1 MiB"
                                  : res.status == 404 ? "no such page"
                                  : res.status == 414
                                      ? "the request line is longer than 8192 bytes"
                                      : "a malformed request, or a header longer than 8192 bytes";
                refuse(res, res.status, why);
            }
        });
        server.set_logger(
            [this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
    }

  private:
    // Takes a replay and answers 201 when it is newly stored, or 200 when it was there before. The
    // cheap checks come first: the rate limit before the body is read, the text and the token
    // before a verification slot is taken.
    void submit(const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader& reader) {
        if (const int wait = limit_.retryAfter(req.remote_addr); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            refuse(res, 429,
                   "too many submissions from " + req.remote_addr + ": wait " +
                       std::to_string(wait) + " s");
            return;
        }
        std::string body;
        bool tooLarge = false;
        // The size is tested before the piece is appended, so body never grows past maxBody.
        // Returning false makes the library stop reading, and tooLarge tells that case from a
        // connection that broke off.
        const bool whole = reader([&](const char* data, std::size_t n) {
            if (body.size() + n > options_.maxBody) {
                tooLarge = true;
                return false;
            }
            body.append(data, n);
            return true;
        });
        if (!whole && !tooLarge) {
            // The library read less than the length said: more than the limit, or cut short.
            const std::string length = req.get_header_value("Content-Length");
            tooLarge = length.size() > 7 || std::strtoull(length.c_str(), nullptr, 10) >
                                                static_cast<unsigned long long>(options_.maxBody);
            if (!tooLarge) {
                refuse(res, 400, "the body ended before its length");
                return;
            }
        }
        if (tooLarge) {
            refuse(res, 413,
                   "the replay is larger than " + std::to_string(options_.maxBody) + " bytes");
            return;
        }
        if (const std::int64_t at = badTextAt(body); at >= 0) {
            refuse(res, 400,
                   "the replay is not UTF-8 text without NUL: byte " + std::to_string(at));
            return;
        }
        // A token is optional: without one the run is stored all the same, but not as timed. One
        // that is sent and does not hold up is refused, not ignored.
        std::optional<SessionToken> token;
        if (req.has_header(kSessionHeader)) {
            std::string why;
            token = readSessionToken(secret_, req.get_header_value(kSessionHeader), why);
            // The null test has to come first, as the second half reads the token. One issued up
            // to 5000 ms ahead of this clock is still accepted.
            if (!token || token->issuedMs > wallMs() + kClockSkewMs) {
                refuse(res, 403, token ? "the session token comes from the future" : why);
                return;
            }
        }
        // Taken before a slot is acquired, so under load the verify histogram includes the wait
        // for a slot as well as the play itself.
        const Clock::time_point verifyStart = Clock::now();
        const Verdict verdict = [&] {
            // Waits here when all slots are taken: on 8 cores 7 replays are played at once, on a
            // single core 1. hardware_concurrency() may return 0 for unknown, which also gives 1.
            verifying_.acquire();
            // Gives the slot back when the lambda is left, by an exception too. A slot lost that
            // way would stay lost, and after enough of them submissions would wait forever.
            struct Release {
                std::counting_semaphore<4096>& slots;
                ~Release() { slots.release(); }
            } release{verifying_};
            return verifyReplay(body, "replay", options_.verify);
        }();
        metrics_.verify.observe(std::chrono::duration<double>(Clock::now() - verifyStart).count());
        if (!verdict.refusal.empty()) {
            refuse(res, 422, verdict.refusal);
            return;
        }
        Submission s;
        // The id is computed from the body, so this has to stand before the move below, which
        // leaves body without its text.
        s.replayId = replayId(body);
        s.text = std::move(body);
        s.nonce = token ? token->nonce : std::string();
        const std::int64_t nowUs = wallUs();
        // Time since the token was issued, in nanoseconds to match pacedNs. A token issued 90000
        // ms ago gives 90000000000: a run paced at 85 s counts as timed, one at 95 s does not. A
        // token slightly ahead of this clock gives a negative age.
        const std::int64_t ageNs = token ? (nowUs / 1000 - token->issuedMs) * 1'000'000 : 0;
        for (std::size_t i = 0; i < verdict.runs.size(); ++i) {
            StoredRun r;
            // The first game takes the replay's own id and later ones a suffix counted from 2, so
            // a replay of three games gives id, id-2 and id-3.
            r.id = i == 0 ? s.replayId : s.replayId + "-" + std::to_string(i + 1);
            r.replayId = s.replayId;
            r.game = static_cast<int>(i + 1);
            r.run = verdict.runs[i];
            r.run.name = nameUtf8(r.run.name);
            // The test for a token is needed besides the age: without one ageNs is 0, and a run
            // with pacedNs of 0 would pass as timed.
            r.timed = token.has_value() && ageNs >= r.run.pacedNs;
            r.receivedUs = nowUs;
            s.runs.push_back(std::move(r));
        }
        SubmitResult result;
        const Clock::time_point storeStart = Clock::now();
        // Nothing has been answered yet, so a failing store becomes a 503 that asks the client to
        // try again after a second. The store histogram gets no entry for it.
        try {
            result = store_.submit(s);
        } catch (const StoreError& e) {
            refuse(res, 503, std::string("the store cannot take the run now: ") + e.what());
            res.set_header("Retry-After", "1");
            return;
        }
        metrics_.store.observe(std::chrono::duration<double>(Clock::now() - storeStart).count());
        if (result.outcome == Outcome::tokenReused) {
            refuse(res, 409, "the session token was used for another replay: ask for a new one");
            return;
        }
        Json runs = Json::array();
        try {
            for (const StoredRun& r : result.runs) {
                runs.push_back(runJson(r, store_.place(r)));
            }
        } catch (const StoreError& e) {
            // Stored all the same: the runs are named without their places.
            runs = Json::array();
            for (const StoredRun& r : result.runs) {
                runs.push_back(runJson(r, 0));
            }
        }
        // The counter goes up by the number of runs, not replays, and stays as it is when the
        // replay was already there.
        const bool fresh = result.outcome == Outcome::stored;
        if (fresh) {
            metrics_.runsStored += result.runs.size();
        }
        answer(res, fresh ? 201 : 200,
               Json{{"status", fresh ? "stored" : "already there"}, {"runs", runs}});
    }

    void list(const httplib::Request& req, httplib::Response& res) {
        // Reads a whole number from the query, or takes the fallback when it is absent. On bad
        // input it has already written the 400 and returns false, so the caller just returns.
        auto number = [&](const char* key, std::int64_t fallback, std::int64_t most,
                          std::int64_t& out) {
            if (!req.has_param(key)) {
                out = fallback;
                return true;
            }
            const std::string text = req.get_param_value(key);
            std::int64_t v = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
            // from_chars stops at the first character it cannot use, so the end is compared too:
            // "20x" is refused, as are an empty value, "+5" and a number too large for 64 bits.
            if (error != std::errc() || end != text.data() + text.size() || v < 0 || v > most) {
                refuse(res, 400,
                       std::string(key) + " is a whole number from 0 to " + std::to_string(most));
                return false;
            }
            out = v;
            return true;
        };
        std::int64_t limit = 0;
        std::int64_t offset = 0;
        if (!number("limit", 20, kMostListed, limit) ||
            !number("offset", 0, 1'000'000'000, offset)) {
            return;
        }
        RunFilter filter;
        if (req.has_param("speed")) {
            const std::string speed = req.get_param_value("speed");
            if (speed.size() != 1 || speed[0] < 'A' || speed[0] > 'I') {
                refuse(res, 400, "speed is one letter from A to I");
                return;
            }
            filter.speed = speed[0];
        }
        if (req.has_param("name")) {
            filter.name = req.get_param_value("name");
        }
        try {
            // The table's top is the same answer for every reader until the next commit: kept
            // as text, made again once the store's version moves on.
            const bool kept = !filter.speed && !filter.name && offset == 0;
            // When the store gives no version, nothing can tell whether a kept answer is still
            // current, and the listing is read directly below.
            const std::optional<std::uint64_t> version = kept ? store_.version() : std::nullopt;
            if (version) {
                std::atomic<std::shared_ptr<const KeptAnswer>>& slot =
                    topAnswers_[static_cast<std::size_t>(limit)];
                // The loaded pointer keeps the answer alive while it is sent, even if another
                // thread replaces the slot in the meantime.
                std::shared_ptr<const KeptAnswer> known = slot.load(std::memory_order_acquire);
                if (!known || known->version != *version) {
                    // The version was read before the listing. A commit in between leaves a newer
                    // text under an older version, which merely causes one more rebuild; read the
                    // other way round, an old text could be kept under the new version. Two
                    // threads may both build the answer, and the last one stored stays.
                    known = std::make_shared<const KeptAnswer>(
                        KeptAnswer{*version, listing(filter, limit, offset)});
                    slot.store(known, std::memory_order_release);
                }
                res.status = 200;
                res.set_content(known->text, "application/json");
                return;
            }
            res.status = 200;
            res.set_content(listing(filter, limit, offset), "application/json");
        } catch (const StoreError& e) {
            refuse(res, 503, std::string("the store does not answer: ") + e.what());
        }
    }

    // The place is the position in this listing, counted from 1: with an offset of 40 the first
    // run gets 41. Under a filter it therefore counts among the filtered runs, whereas "total"
    // comes from a query of its own.
    std::string listing(const RunFilter& filter, std::int64_t limit, std::int64_t offset) {
        const std::vector<StoredRun> runs = store_.top(filter, static_cast<int>(limit), offset);
        Json items = Json::array();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            items.push_back(runJson(runs[i], offset + static_cast<std::int64_t>(i) + 1));
        }
        return Json{
            {"total", store_.count(filter)}, {"limit", limit}, {"offset", offset}, {"runs", items}}
            .dump();
    }

    void one(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        // An id of the wrong shape gets the same 404 as an unknown one, without a query to the
        // store.
        if (!isRunId(id)) {
            refuse(res, 404, "no run has that id");
            return;
        }
        try {
            const std::optional<StoredRun> r = store_.run(id);
            if (!r) {
                refuse(res, 404, "no run has that id");
                return;
            }
            answer(res, 200, runJson(*r, store_.place(*r)));
        } catch (const StoreError& e) {
            refuse(res, 503, std::string("the store does not answer: ") + e.what());
        }
    }

    // Goes from the run to its replayId and from there to the text, so the id of a later game,
    // such as one ending in "-2", returns the whole replay that contains it.
    void replay(const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        try {
            const std::optional<StoredRun> r =
                isRunId(id) ? store_.run(id) : std::optional<StoredRun>();
            const std::optional<std::string> text =
                r ? store_.replayText(r->replayId) : std::optional<std::string>();
            if (!text) {
                refuse(res, 404, "no run has that id");
                return;
            }
            res.set_header("Content-Disposition",
                           "attachment; filename=\"zendrak-" + r->id.substr(0, 12) + ".zr\"");
            res.set_content(*text, "text/plain; charset=utf-8");
        } catch (const StoreError& e) {
            refuse(res, 503, std::string("the store does not answer: ") + e.what());
        }
    }

    // The table as a page: ?page=N (from 1), or ?name=NAME for that player's best run.
    void table(const httplib::Request& req, httplib::Response& res) {
        auto html = [&](int status, const std::string& body) {
            res.status = status;
            res.set_content(body, "text/html; charset=utf-8");
        };
        TableView view;
        std::int64_t page = 1;
        if (req.has_param("page")) {
            const std::string text = req.get_param_value("page");
            // Parsed straight into page, whose starting value of 1 stands when the parameter is
            // absent. The upper bound keeps the offset computed below under 1000000000, the most
            // that list() accepts too.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
            if (error != std::errc() || end != text.data() + text.size() || page < 1 ||
                page > 1'000'000'000 / kRunsAPage) {
                html(400, "<!DOCTYPE html><title>Zendrak</title><p>page is a whole number from 1 "
                          "to 50000000</p>");
                return;
            }
        }
        // The store is read completely before the page is written, so a failure halfway gives a
        // clean 503 and not part of a table.
        try {
            if (req.has_param("name")) {
                view.name = req.get_param_value("name");
                view.runs = store_.top(RunFilter{{}, view.name}, 1, 0);
                // Either 0 or 1, as one run at most was asked for. Its place has to come from the
                // store, since a search by name says nothing about its position in the whole
                // table.
                view.total = static_cast<std::int64_t>(view.runs.size());
                for (const StoredRun& r : view.runs) {
                    view.places.push_back(store_.place(r));
                }
            } else {
                // With 20 runs a page, page 3 starts at offset 40 and its places run from 41.
                // view.places must stay as long as view.runs, entry for entry.
                view.offset = (page - 1) * kRunsAPage;
                view.runs = store_.top({}, kRunsAPage, view.offset);
                view.total = store_.count({});
                for (std::size_t i = 0; i < view.runs.size(); ++i) {
                    view.places.push_back(view.offset + static_cast<std::int64_t>(i) + 1);
                }
            }
        } catch (const StoreError& e) {
            res.set_header("Retry-After", "1");
            html(503, "<!DOCTYPE html><title>Zendrak</title><p>The table cannot be read now: " +
                          htmlEscape(e.what()) + "</p>");
            return;
        }
        html(200, tableHtml(view));
    }

    // Each group of figures is read under its own lock or atomically, so requests served meanwhile
    // may show in one group and not in another.
    void metrics(httplib::Response& res) {
        std::string out = "# HELP zendrak_hall_requests_total Requests answered, by status.\n"
                          "# TYPE zendrak_hall_requests_total counter\n";
        {
            const std::lock_guard<std::mutex> hold(metrics_.lock);
            for (const auto& [status, n] : metrics_.byStatus) {
                out += "zendrak_hall_requests_total{status=\"" + std::to_string(status) + "\"} " +
                       std::to_string(n) + "\n";
            }
        }
        metrics_.verify.write(out, "zendrak_hall_verify_seconds",
                              "Time to play a submitted replay.");
        metrics_.store.write(out, "zendrak_hall_store_seconds",
                             "Time from a verified replay to its commit.");
        out += "# HELP zendrak_hall_runs_stored_total Runs this process stored.\n"
               "# TYPE zendrak_hall_runs_stored_total counter\n"
               "zendrak_hall_runs_stored_total " +
               std::to_string(metrics_.runsStored.load()) + "\n";
        // The whole text is put together before it is added to out, so when count() throws, the
        // gauge is left out completely and the other metrics are still served.
        try {
            out += "# HELP zendrak_hall_runs Runs in the store.\n# TYPE zendrak_hall_runs gauge\n"
                   "zendrak_hall_runs " +
                   std::to_string(store_.count({})) + "\n";
        } catch (const StoreError&) {
        }
        res.set_content(out, "text/plain; version=0.0.4");
    }

    // Called by the library once for each response: counts the status and writes one line to
    // stderr with address, method, path, status, time and, for errors, the reason.
    void log(const httplib::Request& req, const httplib::Response& res) {
        {
            const std::lock_guard<std::mutex> hold(metrics_.lock);
            ++metrics_.byStatus[res.status];
        }
        const double ms =
            requestStart == Clock::time_point()
                ? 0.0
                : std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
        // Cleared for the next request on this thread; otherwise one that fails before routing
        // would be timed from this request's start.
        requestStart = Clock::time_point();
        std::string why;
        if (res.status >= 400) {
            // Error bodies in HTML or plain text, or empty ones, do not parse as JSON; the line
            // then goes out without a reason.
            try {
                why = Json::parse(res.body).value("error", std::string());
            } catch (const Json::exception&) {
            }
        }
        char figures[64];
        std::snprintf(figures, sizeof figures, " %d %.2f ms", res.status, ms);
        std::string line = "zendrak-hall: ";
        line.append(req.remote_addr.empty() ? "-" : req.remote_addr).append(" ");
        line.append(req.method.empty() ? "-" : req.method).append(" ");
        line.append(req.path.empty() ? "-" : safeLine(req.path)).append(figures);
        if (!why.empty()) {
            line.append(" ").append(safeLine(why));
        }
        line.push_back('\n');
        // Written with a single call, as stdio locks the stream for each one: lines from several
        // threads do not run into each other.
        std::fwrite(line.data(), 1, line.size(), stderr);
    }

    Store& store_;
    const ServerOptions& options_;
    // Games played at once: one a core but one, which the store's writer and the connections
    // keep; more would only share the cores and keep the writer waiting for one.
    std::counting_semaphore<4096> verifying_{
        std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1)};
    RateLimit limit_;
    std::string secret_;
    Metrics metrics_;
    // Held through a pointer to const and replaced as a whole, never changed in place, so version
    // and text belong together for whoever reads them.
    struct KeptAnswer {
        std::uint64_t version;
        std::string text;
    };
    // The unfiltered listing from the first place, for each limit: what the store's version
    // was when it was read, and the answer's text.
    std::array<std::atomic<std::shared_ptr<const KeptAnswer>>, kMostListed + 1> topAnswers_;
};

} // namespace

// Blocks until the server has stopped and returns 0, or returns 1 at once when the page folder
// cannot be served or the address cannot be bound. store and options are used by the request
// threads for that whole time.
int serve(Store& store, const ServerOptions& options) {
    httplib::Server server;
    Hall hall(store, options);
    hall.route(server);
    // The library calls this when it begins to listen, and owns and deletes the pool it gets.
    server.new_task_queue = [&options] {
        return new BoundedPool(options.threads, options.waiting);
    };
    server.set_payload_max_length(options.maxBody);
    server.set_read_timeout(options.readTimeout, 0);
    server.set_write_timeout(options.readTimeout, 0);
    server.set_keep_alive_timeout(options.idleTimeout);
    server.set_keep_alive_max_count(static_cast<std::size_t>(options.keepAliveRequests));
    server.set_tcp_nodelay(true);
    // The library listens with a backlog of 5: a burst of new connections beyond that, while
    // the accepting thread waits for a core, is dropped, and each client tries again a second
    // later (under a load of submissions, 1 to 3 s answers). Its socket is listened on again
    // with the system's bound, once bound.
    int listening = -1;
    // Setting this callback replaces the library's own, so the defaults are applied here by hand.
    // It runs while the socket is being made, which is the one chance to learn its descriptor.
    server.set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    if (!options.pageDir.empty() && !server.set_mount_point("/play", options.pageDir)) {
        std::fprintf(stderr, "zendrak-hall: %s: not a folder to serve\n",
                     safeLine(options.pageDir).c_str());
        return 1;
    }
    // Port 0 lets the system choose, and the port it chose is returned. A fixed port gives just
    // true or false, turned here into the port or -1 so that one test below covers both.
    const int port = options.port == 0
                         ? server.bind_to_any_port(options.host)
                         : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port > 0 && listening >= 0) {
        ::listen(listening, SOMAXCONN);
    }
    if (port <= 0) {
        std::fprintf(stderr, "zendrak-hall: cannot listen on %s:%d\n",
                     safeLine(options.host).c_str(), options.port);
        return 1;
    }
    const bool v6 = options.host.find(':') != std::string::npos;
    std::fprintf(stderr, "zendrak-hall: listening on http://%s%s%s:%d/\n", v6 ? "[" : "",
                 options.host.c_str(), v6 ? "]" : "", port);
    // TERM and INT are blocked in every thread (main() blocks them before the store starts
    // its own); this one takes them and stops the server, which finishes what is in flight.
    std::atomic<bool> over{false};
    // The thread captures over and server by reference, so it has to be joined before serve()
    // returns.
    std::thread watcher([&] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        // 200 ms: the wait has to end now and then, so that the thread notices over when no signal
        // arrives.
        const timespec every{0, 200'000'000};
        while (!over) {
            if (sigtimedwait(&set, nullptr, &every) > 0) {
                server.stop();
                return;
            }
        }
    });
    // Runs the accept loop on this thread and returns after stop(), or when the loop ends by
    // itself.
    server.listen_after_bind();
    // Needed when listening ended without a signal: the watcher would otherwise go on waiting and
    // the join would never return.
    over = true;
    watcher.join();
    std::fprintf(stderr, "zendrak-hall: stopped\n");
    return 0;
}

} // namespace zendrak::hall
