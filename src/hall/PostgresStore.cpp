// The shared store: PostgreSQL through libpq, so that several servers keep one table. Each
// request takes a connection from a pool; each submission is one transaction, and the unique
// keys settle two servers taking the same replay or token at once. A connection of its own
// listens for the table's changes (a trigger notifies them, whoever writes), so that the
// server keeps the table's top until the next.

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hall/Crypto.h"
#include "hall/GroupCommit.h"
#include "hall/Pool.h"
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

    // Runs f on a pooled connection; one that broke is dropped, not given back.
    template <class F> auto with(F&& f) {
        std::unique_ptr<Link> c = pool_.take();
        if (!c) {
            c = std::make_unique<Link>(Link{connect(), {}});
        }
        try {
            auto result = f(*c);
            pool_.give(std::move(c));
            return result;
        } catch (const StoreError&) {
            if (PQstatus(c->get()) == CONNECTION_OK &&
                PQtransactionStatus(c->get()) == PQTRANS_IDLE &&
                PQpipelineStatus(c->get()) == PQ_PIPELINE_OFF) {
                pool_.give(std::move(c));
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
        // The reads' queries prepared before the first request: the first preparing of each
        // in a server process also reads the tables' descriptions, some milliseconds.
        auto first = std::make_unique<Link>(Link{std::move(c), {}});
        for (const char* query :
             {sql::kRun, sql::kPlace, sql::kRunsOfReplay, sql::kReplayText, sql::kCountAll}) {
            prepared(*first, query);
        }
        pool_.give(std::move(first));
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw StoreError("no pipe for the listening thread");
        }
        wake_ = ends[0];
        waker_ = ends[1];
        listener_ = std::thread([this] { listen(); });
        committer_ = std::make_unique<GroupCommit>(
            GroupCommit::Steps{
                [this](const GroupCommit::Batch& batch, std::vector<SubmitResult>& results) {
                    commit(batch, results);
                },
                [this](const std::vector<SubmitResult>& results,
                       const std::vector<std::exception_ptr>& failures) {
                    for (std::size_t i = 0; i < results.size(); ++i) {
                        if (!failures[i] && results[i].outcome == Outcome::stored) {
                            ++version_; // the notice comes a moment later: the client reads at once
                            return;
                        }
                    }
                },
                {}},
            kCommitters);
    }

    ~PostgresStore() override {
        committer_.reset();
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
        if (s.nonce.empty() && s.runs.size() <= kMostBatchedRuns) {
            return committer_->submit(s);
        }
        return with([&](Link& c) {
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

    struct Query {
        const char* sql; // one of the constant queries, or one of runsWithReplay's
        std::vector<std::string> params;
    };
    struct Answer {
        std::string error;               // "" when it ran
        std::vector<std::string> column; // each row's first value
    };

    // The queries sent at once, prepared on c, with one synchronisation at their end: one
    // round trip. Outside a transaction they make one of their own (an error rolls it all
    // back); inside one, an error leaves it to roll back.
    static std::vector<Answer> pipeline(Link& c, const std::vector<Query>& queries) {
        for (const Query& q : queries) {
            prepared(c, q.sql); // before the pipeline, which waits for no answer
        }
        PGconn* pg = c.get();
        auto fail = [pg] { return StoreError(std::string("PostgreSQL: ") + PQerrorMessage(pg)); };
        if (PQenterPipelineMode(pg) != 1) {
            throw fail();
        }
        for (const Query& q : queries) {
            std::vector<const char*> values;
            values.reserve(q.params.size());
            for (const std::string& p : q.params) {
                values.push_back(p.c_str());
            }
            if (PQsendQueryPrepared(pg, prepared(c, q.sql).c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0) != 1) {
                throw fail();
            }
        }
        if (PQpipelineSync(pg) != 1) {
            throw fail();
        }
        std::vector<Answer> answers(queries.size());
        for (std::size_t q = 0;;) {
            PGresult* r = PQgetResult(pg);
            if (r == nullptr) {
                if (PQstatus(pg) != CONNECTION_OK) {
                    throw fail();
                }
                ++q; // the end of one query's results
                continue;
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            if (q < answers.size()) {
                if (status == PGRES_TUPLES_OK) {
                    for (int i = 0; i < PQntuples(r); ++i) {
                        answers[q].column.emplace_back(PQgetvalue(r, i, 0));
                    }
                } else if (status != PGRES_COMMAND_OK) {
                    std::string why = PQresultErrorMessage(r);
                    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
                        why.pop_back();
                    }
                    answers[q].error = "PostgreSQL: " + (why.empty() ? "not run" : why);
                }
            }
            PQclear(r);
        }
        if (PQexitPipelineMode(pg) != 1) {
            throw fail();
        }
        return answers;
    }

    // The query that stores a replay and its count of runs at once, unless the replay is
    // there already; it answers the replay's number for each run stored.
    const char* runsWithReplay(std::size_t runs) {
        const std::lock_guard<std::mutex> hold(lock_);
        std::string& text = runsWithReplay_[runs];
        if (text.empty()) {
            text = "WITH p AS (INSERT INTO replays (id, text, received_us) VALUES ($1, $2,"
                   " CAST($3 AS BIGINT)) ON CONFLICT DO NOTHING RETURNING key)"
                   " INSERT INTO runs (replay, game, name, score, level, speed, keys, paced_ns,"
                   " timed, received_us) SELECT p.key, v.game, v.name, v.score, v.level, v.speed,"
                   " v.keys, v.paced_ns, v.timed, v.received_us FROM p, (VALUES ";
            int n = 4;
            auto next = [&](const char* type) {
                return std::string("CAST($") + std::to_string(n++) + " AS " + type + ")";
            };
            constexpr std::array<const char*, 9> kTypes = {"INTEGER", "TEXT",    "BIGINT",
                                                           "BIGINT",  "TEXT",    "BIGINT",
                                                           "BIGINT",  "INTEGER", "BIGINT"};
            for (std::size_t i = 0; i < runs; ++i) {
                for (std::size_t k = 0; k < kTypes.size(); ++k) {
                    text += k == 0 ? (i == 0 ? "(" : ", (") : ", ";
                    text += next(kTypes[k]);
                }
                text += ")";
            }
            text += ") AS v (game, name, score, level, speed, keys, paced_ns, timed, received_us)"
                    " RETURNING replay";
        }
        return text.c_str();
    }

    // A batch of submissions without tokens in one transaction and two round trips: the
    // replays and their runs, then the counts of the runs stored at each score (in the order
    // of the scores, as every server takes them, so that two never wait for each other).
    void commit(const GroupCommit::Batch& batch, std::vector<SubmitResult>& results) {
        with([&](Link& c) {
            std::vector<Query> first{{"BEGIN", {}}};
            for (const Submission* s : batch) {
                Query q{
                    runsWithReplay(s->runs.size()),
                    {s->replayId, s->text, str(s->runs.empty() ? 0 : s->runs.front().receivedUs)}};
                for (const StoredRun& r : s->runs) {
                    q.params.insert(q.params.end(),
                                    {std::to_string(r.game), r.run.name, str(r.run.score),
                                     str(r.run.level), std::string(1, r.run.speed),
                                     std::to_string(r.run.keys), str(r.run.pacedNs),
                                     r.timed ? "1" : "0", str(r.receivedUs)});
                }
                first.push_back(std::move(q));
            }
            std::map<std::int64_t, std::int64_t> counts;
            try {
                const std::vector<Answer> stored = pipeline(c, first);
                for (const Answer& a : stored) {
                    if (!a.error.empty()) {
                        throw StoreError(a.error);
                    }
                }
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    const std::vector<std::string>& keys = stored[i + 1].column;
                    results[i].outcome = keys.empty() ? Outcome::alreadyThere : Outcome::stored;
                    if (!keys.empty()) {
                        results[i].runs = batch[i]->runs;
                        for (StoredRun& r : results[i].runs) {
                            r.replayKey = std::stoll(keys.front());
                            ++counts[r.run.score];
                        }
                    }
                }
                std::vector<Query> second;
                for (const auto& [score, runs] : counts) {
                    second.push_back({sql::kAddScore, {str(score), str(runs)}});
                }
                second.push_back({"COMMIT", {}});
                for (const Answer& a : pipeline(c, second)) {
                    if (!a.error.empty()) {
                        throw StoreError(a.error);
                    }
                }
            } catch (const StoreError&) {
                if (PQpipelineStatus(c.get()) == PQ_PIPELINE_OFF) {
                    PQclear(PQexec(c.get(), "ROLLBACK"));
                }
                throw;
            }
            for (std::size_t i = 0; i < batch.size(); ++i) {
                if (results[i].outcome == Outcome::alreadyThere) {
                    results[i].runs = runsOf(c, batch[i]->replayId);
                }
            }
            return 0;
        });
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
    Pool<Link> pool_;
    std::atomic<std::uint64_t> version_{0};
    std::atomic<bool> listening_{false};
    std::atomic<bool> closing_{false};
    int wake_ = -1; // the pipe that wakes the listening thread to close
    int waker_ = -1;
    std::thread listener_;
    // A batch's statement for each count of runs a replay has (under lock_; each made once).
    std::map<std::size_t, std::string> runsWithReplay_;
    // Batches committed at once, each on a connection of its own: the database's work for a
    // batch's inserts (some 0.25 ms a submission in one server process) is then shared by
    // that many of its processes. Each holds the rows of its scores' counts only from the
    // counts to the commit.
    static constexpr int kCommitters = 4;
    // Submissions without a token and with up to this many runs go in batches (nine
    // parameters a run, of PostgreSQL's 65,535 a statement).
    static constexpr std::size_t kMostBatchedRuns = 1000;
    std::unique_ptr<GroupCommit> committer_;
};

} // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& conninfo) {
    return std::make_unique<PostgresStore>(conninfo);
}

} // namespace zendrak::hall
