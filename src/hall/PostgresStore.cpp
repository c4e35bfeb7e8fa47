// The shared store: PostgreSQL through libpq, so that several servers keep one table. Each
// request takes a connection from a pool; each submission is one transaction, and the unique
// keys settle two servers taking the same replay or token at once. A connection of its own
// listens for the table's changes (a trigger notifies them, whoever writes), so that the
// server keeps the table's top until the next.

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hall/Crypto.h"
#include "hall/Sql.h"
#include "hall/Store.h"

namespace zendrak::hall {

namespace {

constexpr std::int64_t kMigrationLock = 0x7a656e6472616b; // pg_advisory_lock's key: "zendrak"

struct ConnectionEnd {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, ConnectionEnd>;

struct ResultEnd {
    void operator()(PGresult* r) const { PQclear(r); }
};

class Result {
  public:
    explicit Result(PGresult* r) : r_(r) {}
    int rows() const { return PQntuples(r_.get()); }
    std::string text(int row, int column) const {
        return std::string(PQgetvalue(r_.get(), row, column),
                           static_cast<std::size_t>(PQgetlength(r_.get(), row, column)));
    }
    std::int64_t integer(int row, int column) const { return std::stoll(text(row, column)); }
    int changed() const {
        const char* n = PQcmdTuples(r_.get());
        return n[0] == '\0' ? 0 : std::atoi(n);
    }
    StoredRun run(int row) const {
        StoredRun r;
        r.replayId = text(row, 0);
        r.game = static_cast<int>(integer(row, 1));
        r.id = runId(r.replayId, r.game);
        r.run.name = text(row, 2);
        r.run.score = integer(row, 3);
        r.run.level = integer(row, 4);
        const std::string speed = text(row, 5);
        r.run.speed = speed.empty() ? '?' : speed[0];
        r.run.keys = static_cast<std::uint64_t>(integer(row, 6));
        r.run.pacedNs = integer(row, 7);
        r.timed = integer(row, 8) != 0;
        r.receivedUs = integer(row, 9);
        r.replayKey = integer(row, 10);
        return r;
    }

  private:
    std::unique_ptr<PGresult, ResultEnd> r_;
};

// The result, or StoreError with the server's words.
Result check(PGconn* c, PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string why = PQresultErrorMessage(r);
        PQclear(r);
        if (why.empty()) {
            why = PQerrorMessage(c);
        }
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
            why.pop_back();
        }
        throw StoreError("PostgreSQL: " + why);
    }
    return Result(r);
}

// Runs the SQL with its parameters as text; throws StoreError with the server's words.
Result exec(PGconn* c, const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    return check(c, PQexecParams(c, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
}

// A pooled connection and the constant queries prepared on it (parsed and planned once).
struct Link {
    Connection conn;
    std::unordered_map<const char*, std::string> prepared;
    PGconn* get() const { return conn.get(); }
};

Result exec(Link& l, const std::string& sql, const std::vector<std::string>& params = {}) {
    return exec(l.get(), sql, params);
}

// The name of one of the constant queries (the same pointer each time), prepared on l.
const std::string& prepared(Link& l, const char* sql) {
    auto it = l.prepared.find(sql);
    if (it == l.prepared.end()) {
        const std::string name = "zendrak_" + std::to_string(l.prepared.size());
        check(l.get(), PQprepare(l.get(), name.c_str(), sql, 0, nullptr));
        it = l.prepared.emplace(sql, name).first;
    }
    return it->second;
}

// One of the constant queries, prepared once for the connection.
Result exec(Link& l, const char* sql, const std::vector<std::string>& params = {}) {
    const std::string& name = prepared(l, sql);
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params) {
        values.push_back(p.c_str());
    }
    return check(l.get(), PQexecPrepared(l.get(), name.c_str(), static_cast<int>(params.size()),
                                         values.data(), nullptr, nullptr, 0));
}

std::string str(std::int64_t v) {
    return std::to_string(v);
}

class PostgresStore : public Store {
    Connection connect() {
        // The URI's own settings come after, and win. Keepalives: the listening connection
        // waits on its socket for long, and must learn soon that a database is gone.
        const char* keys[] = {"connect_timeout",
                              "application_name",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "dbname",
                              nullptr};
        const char* values[] = {"2", "zendrak-hall", "5", "1", "3", conninfo_.c_str(), nullptr};
        Connection c(PQconnectdbParams(keys, values, 1));
        if (!c || PQstatus(c.get()) != CONNECTION_OK) {
            std::string why = c ? PQerrorMessage(c.get()) : "out of memory";
            while (!why.empty() && why.back() == '\n') {
                why.pop_back();
            }
            throw StoreError("PostgreSQL: " + why);
        }
        PQclear(PQexec(c.get(), "SET client_min_messages TO warning"));
        return c;
    }

    void give(std::unique_ptr<Link> c) {
        const std::lock_guard<std::mutex> hold(lock_);
        pool_.push_back(std::move(c));
    }

    // Runs f on a pooled connection; one that broke is dropped, not given back.
    template <class F> auto with(F&& f) {
        std::unique_ptr<Link> c;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!pool_.empty()) {
                c = std::move(pool_.back());
                pool_.pop_back();
            }
        }
        if (!c) {
            c = std::make_unique<Link>(Link{connect(), {}});
        }
        try {
            auto result = f(*c);
            give(std::move(c));
            return result;
        } catch (const StoreError&) {
            if (PQstatus(c->get()) == CONNECTION_OK &&
                PQtransactionStatus(c->get()) == PQTRANS_IDLE &&
                PQpipelineStatus(c->get()) == PQ_PIPELINE_OFF) {
                give(std::move(c));
            }
            throw;
        }
    }

  public:
    explicit PostgresStore(const std::string& conninfo) : conninfo_(conninfo) {
        Connection c = connect();
        exec(c.get(), "SELECT pg_advisory_lock($1)", {str(kMigrationLock)});
        try {
            migrate(c.get());
            exec(c.get(), sql::kPutSecret, {randomHex(32)});
            const Result r = exec(c.get(), sql::kSecret);
            secret_ = r.rows() > 0 ? r.text(0, 0) : std::string();
        } catch (...) {
            exec(c.get(), "SELECT pg_advisory_unlock($1)", {str(kMigrationLock)});
            throw;
        }
        exec(c.get(), "SELECT pg_advisory_unlock($1)", {str(kMigrationLock)});
        give(std::make_unique<Link>(Link{std::move(c), {}}));
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw StoreError("no pipe for the listening thread");
        }
        wake_ = ends[0];
        waker_ = ends[1];
        listener_ = std::thread([this] { listen(); });
    }

    ~PostgresStore() override {
        closing_ = true;
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(waker_, &byte, 1);
        listener_.join();
        ::close(wake_);
        ::close(waker_);
    }

    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    // Moves on at each change to the runs that the listening connection is told of, at each
    // submission this server stored (before it is answered), and each time that connection
    // is made again; none while it is lost, when nothing may be kept.
    std::optional<std::uint64_t> version() override {
        if (!listening_.load()) {
            return std::nullopt;
        }
        return version_.load();
    }

    SubmitResult submit(const Submission& s) override {
        return with([&](Link& c) {
            if (s.nonce.empty()) {
                SubmitResult result = submitAtOnce(c, s);
                if (result.outcome == Outcome::stored) {
                    ++version_;
                }
                return result;
            }
            exec(c, "BEGIN");
            try {
                SubmitResult result = submitIn(c, s);
                exec(c, result.outcome == Outcome::stored ? "COMMIT" : "ROLLBACK");
                if (result.outcome == Outcome::stored) {
                    ++version_; // the notice comes a moment later: the client reads at once
                }
                return result;
            } catch (...) {
                PQclear(PQexec(c.get(), "ROLLBACK"));
                throw;
            }
        });
    }

    std::vector<StoredRun> top(const RunFilter& filter, int limit, std::int64_t offset) override {
        return with([&](Link& c) {
            std::vector<std::string> params;
            std::string query = std::string("SELECT ") + sql::kRunColumns + sql::kRunsJoined +
                                where(filter, params) + sql::kOrder;
            params.push_back(str(limit));
            query += " LIMIT $" + std::to_string(params.size());
            params.push_back(str(offset));
            query += " OFFSET $" + std::to_string(params.size());
            const Result r = exec(c, query, params);
            std::vector<StoredRun> runs;
            for (int i = 0; i < r.rows(); ++i) {
                runs.push_back(r.run(i));
            }
            return runs;
        });
    }

    std::int64_t count(const RunFilter& filter) override {
        return with([&](Link& c) {
            if (!filter.speed && !filter.name) {
                // The whole table: the runs at each score, committed with each run, sum to it
                // (some hundreds of rows, where counting the runs scans them all).
                return exec(c, sql::kCountAll).integer(0, 0);
            }
            std::vector<std::string> params;
            const std::string query = "SELECT COUNT(*) FROM runs u" + where(filter, params);
            return exec(c, query, params).integer(0, 0);
        });
    }

    std::optional<StoredRun> run(const std::string& id) override {
        std::string replayId;
        int game = 0;
        if (!splitRunId(id, replayId, game)) {
            return std::nullopt;
        }
        return with([&](Link& c) -> std::optional<StoredRun> {
            const Result r = exec(c, sql::kRun, {replayId, std::to_string(game)});
            if (r.rows() == 0) {
                return std::nullopt;
            }
            return r.run(0);
        });
    }

    std::int64_t place(const StoredRun& r) override {
        return with([&](Link& c) {
            return exec(c, sql::kPlace,
                        {str(r.run.score), str(r.receivedUs), str(r.replayKey),
                         std::to_string(r.game)})
                       .integer(0, 0) +
                   1;
        });
    }

    std::optional<std::string> replayText(const std::string& replayId) override {
        return with([&](Link& c) -> std::optional<std::string> {
            const Result r = exec(c, sql::kReplayText, {replayId});
            if (r.rows() == 0) {
                return std::nullopt;
            }
            return r.text(0, 0);
        });
    }

    void forEachReplay(const std::function<void(const std::string&, const std::vector<StoredRun>&)>&
                           visit) override {
        with([&](Link& c) {
            exec(c, "BEGIN");
            try {
                exec(c,
                     std::string("DECLARE every_replay NO SCROLL CURSOR FOR ") + sql::kAllReplays);
                for (;;) {
                    const Result batch = exec(c, "FETCH 500 FROM every_replay");
                    if (batch.rows() == 0) {
                        break;
                    }
                    for (int i = 0; i < batch.rows(); ++i) {
                        const Result runs = exec(c, sql::kRunsOfReplay, {batch.text(i, 0)});
                        std::vector<StoredRun> list;
                        for (int k = 0; k < runs.rows(); ++k) {
                            list.push_back(runs.run(k));
                        }
                        visit(batch.text(i, 1), list);
                    }
                }
                exec(c, "COMMIT");
            } catch (...) {
                PQclear(PQexec(c.get(), "ROLLBACK"));
                throw;
            }
            return 0;
        });
    }

    std::string secret() override { return secret_; }

    bool healthy() override {
        return with([](Link& c) { return exec(c, "SELECT 1").rows() == 1; });
    }

  private:
    // Until closing: LISTEN on a connection of its own, and each notice moves the version on.
    // A lost connection is made again every half second, the top not kept meanwhile.
    void listen() {
        Connection c;
        while (!closing_) {
            if (!c) {
                try {
                    c = connect();
                    exec(c.get(), "LISTEN zendrak_runs");
                    ++version_; // what changed while it was lost
                    listening_ = true;
                } catch (const StoreError&) {
                    c.reset();
                    wait(500);
                    continue;
                }
            }
            const int socket = PQsocket(c.get());
            if (socket >= 0 && (!wait(-1, socket) || closing_)) {
                continue;
            }
            bool told = false;
            const bool read = socket >= 0 && PQconsumeInput(c.get()) == 1;
            while (PGnotify* notice = PQnotifies(c.get())) {
                PQfreemem(notice);
                told = true;
            }
            if (told) {
                ++version_;
            }
            if (!read || PQstatus(c.get()) != CONNECTION_OK) {
                listening_ = false;
                c.reset();
            }
        }
        listening_ = false;
    }

    // Waits for the socket to be readable (true) or the store to close or the time to pass
    // (false); -1 ms for no end.
    bool wait(int ms, int socket = -1) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {socket, POLLIN, 0}};
        const int n = ::poll(fds, socket >= 0 ? 2 : 1, ms);
        return n > 0 && socket >= 0 && fds[1].revents != 0;
    }

    static void migrate(PGconn* c) {
        exec(c, sql::kSchemaTable);
        const std::int64_t version = exec(c, sql::kSchemaVersion).integer(0, 0);
        const std::vector<std::string> steps = migrations(Engine::postgresql);
        if (version > static_cast<std::int64_t>(steps.size())) {
            throw StoreError("the store's schema is version " + std::to_string(version) +
                             ", newer than this program's " + std::to_string(steps.size()));
        }
        for (auto k = static_cast<std::size_t>(version); k < steps.size(); ++k) {
            exec(c, "BEGIN");
            try {
                PGresult* r = PQexec(c, steps[k].c_str());
                const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
                const std::string why = PQresultErrorMessage(r);
                PQclear(r);
                if (!done) {
                    throw StoreError("PostgreSQL: migration " + std::to_string(k + 1) + ": " + why);
                }
                exec(c, sql::kSetVersion, {str(static_cast<std::int64_t>(k + 1))});
                exec(c, "COMMIT");
            } catch (...) {
                PQclear(PQexec(c, "ROLLBACK"));
                throw;
            }
        }
    }

    static std::string where(const RunFilter& filter, std::vector<std::string>& params) {
        std::string clause;
        if (filter.speed) {
            params.emplace_back(1, *filter.speed);
            clause += " WHERE u.speed = $" + std::to_string(params.size());
        }
        if (filter.name) {
            params.push_back(*filter.name);
            clause += (clause.empty() ? " WHERE" : " AND") + std::string(" u.name = $") +
                      std::to_string(params.size());
        }
        return clause;
    }

    static std::vector<StoredRun> runsOf(Link& c, const std::string& replayId) {
        const Result r = exec(c, sql::kRunsOfReplay, {replayId});
        std::vector<StoredRun> runs;
        for (int i = 0; i < r.rows(); ++i) {
            runs.push_back(r.run(i));
        }
        return runs;
    }

    // A submission without a token in one round trip: the replay, its runs and their counts
    // sent at once in a pipeline, one transaction that commits at its end. A replay there
    // already (or taken by another server meanwhile) makes its runs' keys collide, and the
    // whole is rolled back: then it is read as it is stored.
    static SubmitResult submitAtOnce(Link& c, const Submission& s) {
        const std::int64_t received = s.runs.empty() ? 0 : s.runs.front().receivedUs;
        std::vector<std::pair<const char*, std::vector<std::string>>> queries;
        queries.push_back({sql::kInsertReplay, {s.replayId, s.text, str(received)}});
        for (const StoredRun& r : s.runs) {
            queries.push_back(
                {sql::kInsertRunOf,
                 {s.replayId, std::to_string(r.game), r.run.name, str(r.run.score),
                  str(r.run.level), std::string(1, r.run.speed), std::to_string(r.run.keys),
                  str(r.run.pacedNs), r.timed ? "1" : "0", str(r.receivedUs)}});
            queries.push_back({sql::kCountScore, {str(r.run.score)}});
        }
        for (const auto& [sql, params] : queries) {
            prepared(c, sql); // before the pipeline, which waits for no answer
        }
        PGconn* pg = c.get();
        if (PQenterPipelineMode(pg) != 1) {
            throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg));
        }
        for (const auto& [sql, params] : queries) {
            std::vector<const char*> values;
            for (const std::string& p : params) {
                values.push_back(p.c_str());
            }
            if (PQsendQueryPrepared(pg, prepared(c, sql).c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0) != 1) {
                throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg));
            }
        }
        if (PQpipelineSync(pg) != 1) {
            throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg));
        }
        std::string why;
        std::int64_t key = 0;
        for (std::size_t q = 0;; ++q) {
            PGresult* r = PQgetResult(pg);
            if (r == nullptr) {
                if (PQstatus(pg) != CONNECTION_OK) {
                    throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg));
                }
                continue; // the end of one query's results
            }
            const ExecStatusType status = PQresultStatus(r);
            if (q == 0 && status == PGRES_TUPLES_OK && PQntuples(r) == 1) {
                key = std::stoll(PQgetvalue(r, 0, 0));
            }
            if (status == PGRES_FATAL_ERROR && why.empty()) {
                why = PQresultErrorMessage(r);
            }
            PQclear(r);
            if (status == PGRES_PIPELINE_SYNC) {
                break;
            }
        }
        if (PQexitPipelineMode(pg) != 1) {
            throw StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg));
        }
        SubmitResult result;
        if (!why.empty() || key == 0) {
            result.runs = runsOf(c, s.replayId);
            if (result.runs.empty()) {
                while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
                    why.pop_back();
                }
                throw StoreError("PostgreSQL: " + why);
            }
            result.outcome = Outcome::alreadyThere;
            return result;
        }
        result.outcome = Outcome::stored;
        result.runs = s.runs;
        for (StoredRun& r : result.runs) {
            r.replayKey = key;
        }
        return result;
    }

    static SubmitResult submitIn(Link& c, const Submission& s) {
        SubmitResult result;
        if (exec(c, sql::kFindReplay, {s.replayId}).rows() > 0) {
            result.outcome = Outcome::alreadyThere;
            result.runs = runsOf(c, s.replayId);
            return result;
        }
        if (!s.nonce.empty() &&
            exec(c, std::string(sql::kUseToken) + " ON CONFLICT DO NOTHING", {s.nonce, s.replayId})
                    .changed() == 0) {
            result.outcome = Outcome::tokenReused;
            return result;
        }
        const std::int64_t received = s.runs.empty() ? 0 : s.runs.front().receivedUs;
        const Result inserted = exec(c, sql::kInsertReplay, {s.replayId, s.text, str(received)});
        if (inserted.rows() == 0) {
            // Another server took the same replay a moment ago: it is there once committed.
            result.outcome = Outcome::alreadyThere;
            result.runs = runsOf(c, s.replayId);
            return result;
        }
        const std::string key = inserted.text(0, 0);
        result.runs = s.runs;
        for (StoredRun& r : result.runs) {
            r.replayKey = inserted.integer(0, 0);
            exec(c, sql::kInsertRun,
                 {key, std::to_string(r.game), r.run.name, str(r.run.score), str(r.run.level),
                  std::string(1, r.run.speed), std::to_string(r.run.keys), str(r.run.pacedNs),
                  r.timed ? "1" : "0", str(r.receivedUs)});
            exec(c, sql::kCountScore, {str(r.run.score)});
        }
        result.outcome = Outcome::stored;
        return result;
    }

    std::string conninfo_;
    std::string secret_;
    std::mutex lock_;
    std::vector<std::unique_ptr<Link>> pool_;
    std::atomic<std::uint64_t> version_{0};
    std::atomic<bool> listening_{false};
    std::atomic<bool> closing_{false};
    int wake_ = -1; // the pipe that wakes the listening thread to close
    int waker_ = -1;
    std::thread listener_;
};

} // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& conninfo) {
    return std::make_unique<PostgresStore>(conninfo);
}

} // namespace zendrak::hall
