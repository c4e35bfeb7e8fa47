// The embedded store: one SQLite file in WAL mode with full sync. One writer thread commits
// the submissions waiting at that moment in one transaction (a group commit: one sync for
// many runs); readers each take a connection of their own and never wait for it.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "hall/Crypto.h"
#include "hall/Export.h"
#include "hall/GroupCommit.h"
#include "hall/Pool.h"
#include "hall/Sql.h"
#include "hall/Store.h"

namespace zendrak::hall {

namespace {

class Db {
  public:
    Db(const std::string& path, bool readOnly) {
        const int flags =
            (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
            SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError(path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() {
        for (const auto& [sql, st] : cache_) {
            sqlite3_finalize(st);
        }
        sqlite3_close(db_);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error != nullptr ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StoreError(why);
        }
    }
    sqlite3* get() { return db_; }
    // The statement of one of the constant queries, prepared once for this connection.
    sqlite3_stmt* cached(const char* sql) {
        sqlite3_stmt*& st = cache_[sql];
        if (st == nullptr && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st,
                                                nullptr) != SQLITE_OK) {
            cache_.erase(sql);
            throw StoreError(sqlite3_errmsg(db_));
        }
        return st;
    }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

class Statement {
  public:
    Statement(Db& db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) {
            throw StoreError(sqlite3_errmsg(db.get()));
        }
    }
    // One of the constant queries (the same pointer each time): kept prepared, reset after.
    Statement(Db& db, const char* sql) : db_(db), st_(db.cached(sql)), kept_(true) {}
    ~Statement() {
        if (kept_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        } else {
            sqlite3_finalize(st_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The text is not copied: it must outlive the statement's step.
    Statement& bind(int i, std::string_view text) {
        check(sqlite3_bind_text(st_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
        return *this;
    }
    Statement& bind(int i, std::int64_t value) {
        check(sqlite3_bind_int64(st_, i, value));
        return *this;
    }
    // A row to read: true; done: false.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw StoreError(sqlite3_errmsg(db_.get()));
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(st_, column); }
    std::string text(int column) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
        return p != nullptr
                   ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, column)))
                   : std::string();
    }
    StoredRun run() {
        StoredRun r;
        r.replayId = text(0);
        r.game = static_cast<int>(integer(1));
        r.id = runId(r.replayId, r.game);
        r.run.name = text(2);
        r.run.score = integer(3);
        r.run.level = integer(4);
        const std::string speed = text(5);
        r.run.speed = speed.empty() ? '?' : speed[0];
        r.run.keys = static_cast<std::uint64_t>(integer(6));
        r.run.pacedNs = integer(7);
        r.timed = integer(8) != 0;
        r.receivedUs = integer(9);
        r.replayKey = integer(10);
        return r;
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) {
            throw StoreError(sqlite3_errmsg(db_.get()));
        }
    }
    Db& db_;
    sqlite3_stmt* st_ = nullptr;
    bool kept_ = false;
};

// A constant statement without rows, kept prepared.
void step(Db& db, const char* sql) {
    Statement(db, sql).step();
}

std::vector<StoredRun> runsOfReplay(Db& db, const std::string& replayId) {
    Statement st(db, sql::kRunsOfReplay);
    st.bind(1, replayId);
    std::vector<StoredRun> runs;
    while (st.step()) {
        runs.push_back(st.run());
    }
    return runs;
}

void migrate(Db& db) {
    db.exec(sql::kSchemaTable);
    std::int64_t version = 0;
    {
        Statement st(db, sql::kSchemaVersion);
        if (st.step()) {
            version = st.integer(0);
        }
    }
    const std::vector<std::string> steps = migrations(Engine::sqlite);
    if (version > static_cast<std::int64_t>(steps.size())) {
        throw StoreError("the store's schema is version " + std::to_string(version) +
                         ", newer than this program's " + std::to_string(steps.size()));
    }
    for (auto k = static_cast<std::size_t>(version); k < steps.size(); ++k) {
        db.exec("BEGIN IMMEDIATE");
        try {
            db.exec(steps[k].c_str());
            Statement(db, sql::kSetVersion).bind(1, static_cast<std::int64_t>(k + 1)).step();
            db.exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

// The replay and its runs, new to the store: the runs as stored (with the replay's number).
std::vector<StoredRun> insertRuns(Db& db, const Submission& s) {
    std::int64_t key = 0;
    {
        Statement st(db, sql::kInsertReplay);
        st.bind(1, s.replayId)
            .bind(2, s.text)
            .bind(3, s.runs.empty() ? 0 : s.runs.front().receivedUs);
        if (!st.step()) {
            throw StoreError("the replay " + s.replayId + " is stored already");
        }
        key = st.integer(0);
    }
    std::vector<StoredRun> stored = s.runs;
    for (StoredRun& r : stored) {
        r.replayKey = key;
        Statement(db, sql::kInsertRun)
            .bind(1, key)
            .bind(2, static_cast<std::int64_t>(r.game))
            .bind(3, r.run.name)
            .bind(4, r.run.score)
            .bind(5, r.run.level)
            .bind(6, std::string_view(&r.run.speed, 1))
            .bind(7, static_cast<std::int64_t>(r.run.keys))
            .bind(8, r.run.pacedNs)
            .bind(9, static_cast<std::int64_t>(r.timed ? 1 : 0))
            .bind(10, r.receivedUs)
            .step();
        Statement(db, sql::kCountScore).bind(1, r.run.score).step();
    }
    return stored;
}

void makeFolders(const std::string& path) {
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            ::mkdir(path.substr(0, i).c_str(), 0700); // one that exists is fine
        }
    }
}

std::string whereClause(const RunFilter& filter, int& next) {
    std::string where;
    if (filter.speed) {
        where += " WHERE u.speed = $" + std::to_string(next++);
    }
    if (filter.name) {
        where += (where.empty() ? " WHERE" : " AND") + std::string(" u.name = $") +
                 std::to_string(next++);
    }
    return where;
}

// The listing's and the count's queries for each filter (none, speed, name, both): built once,
// so that each reader connection prepares each of them once.
struct FilteredQueries {
    std::array<std::string, 4> top;
    std::array<std::string, 4> count;
};

const FilteredQueries& filteredQueries() {
    static const FilteredQueries kQueries = [] {
        FilteredQueries q;
        for (int k = 0; k < 4; ++k) {
            RunFilter filter;
            if ((k & 1) != 0) {
                filter.speed = 'A';
            }
            if ((k & 2) != 0) {
                filter.name = "";
            }
            int next = 1;
            const std::string where = whereClause(filter, next);
            q.top[k] = std::string("SELECT ") + sql::kRunColumns + sql::kRunsJoined + where +
                       sql::kOrder + " LIMIT $" + std::to_string(next) + " OFFSET $" +
                       std::to_string(next + 1);
            q.count[k] = "SELECT COUNT(*) FROM runs u" + where;
        }
        return q;
    }();
    return kQueries;
}

int filterKind(const RunFilter& filter) {
    return (filter.speed ? 1 : 0) | (filter.name ? 2 : 0);
}

void bindFilter(Statement& st, const RunFilter& filter) {
    int i = 1;
    if (filter.speed) {
        st.bind(i++, std::string_view(&*filter.speed, 1));
    }
    if (filter.name) {
        st.bind(i++, *filter.name);
    }
}

class SqliteStore : public Store {
    // Runs f on a reading connection of its own: taken from the pool, or a new one.
    template <class F> auto withReader(F&& f) {
        std::unique_ptr<Db> db = readers_.take();
        if (!db) {
            db = std::make_unique<Db>(path_, true);
            // A reader for each thread that reads at once: a small cache each, as the
            // operating system's page cache holds the file for all of them.
            db->exec("PRAGMA cache_size=-512");
        }
        auto result = f(*db);
        readers_.give(std::move(db));
        return result;
    }

  public:
    explicit SqliteStore(const std::string& path) : path_(path) {
        makeFolders(path);
        // The file holds the secret that signs session tokens: only its owner reads it, and
        // SQLite gives its journal files the same mode.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
        }
        writer_ = std::make_unique<Db>(path, false);
        writer_->exec("PRAGMA journal_mode=WAL");
        writer_->exec("PRAGMA synchronous=FULL");
        writer_->exec("PRAGMA foreign_keys=ON");
        writer_->exec("PRAGMA cache_size=-16384"); // 16 MiB: the indexes' upper pages
        migrate(*writer_);
        Statement(*writer_, sql::kPutSecret).bind(1, randomHex(32)).step();
        Statement st(*writer_, sql::kSecret);
        if (st.step()) {
            secret_ = st.text(0);
        }
        Statement all(*writer_, "SELECT COUNT(*) FROM runs");
        runs_ = all.step() ? all.integer(0) : 0;
        // The log is copied into the file by a connection of its own, in a thread of its own:
        // a commit then waits for the sync of its log pages only, never for a checkpoint's
        // copying and the file's sync. The commits stay as durable (each syncs the log).
        checker_ = std::make_unique<Db>(path, false);
        checker_->exec("PRAGMA synchronous=FULL");
        sqlite3_wal_hook(writer_->get(), &SqliteStore::logGrew, this); // in place of the writer's
        checkThread_ = std::thread([this] { checkLoop(); });
        // A savepoint for each submission of a batch would copy every page each touches into
        // a statement journal first: a batch that fails is tried again one at a time instead.
        committer_ = std::make_unique<GroupCommit>(GroupCommit::Steps{
            [this](const GroupCommit::Batch& batch, std::vector<SubmitResult>& results) {
                commit(batch, results);
            },
            [this](const std::vector<SubmitResult>& results,
                   const std::vector<std::exception_ptr>& failures) {
                bool added = false;
                for (std::size_t i = 0; i < results.size(); ++i) {
                    if (!failures[i] && results[i].outcome == Outcome::stored) {
                        runs_ += static_cast<std::int64_t>(results[i].runs.size());
                        added = true;
                    }
                }
                if (added) {
                    ++version_; // before the answers: a client told 201 reads its run at once
                }
            },
            [this] { restartLog(); }});
    }

    ~SqliteStore() override {
        committer_.reset();
        {
            const std::lock_guard<std::mutex> hold(checkLock_);
            closing_ = true;
        }
        checkReady_.notify_all();
        checkThread_.join();
    }

    SubmitResult submit(const Submission& submission) override {
        return committer_->submit(submission);
    }

    std::vector<StoredRun> top(const RunFilter& filter, int limit, std::int64_t offset) override {
        return withReader([&](Db& db) {
            const int next = 1 + (filter.speed ? 1 : 0) + (filter.name ? 1 : 0);
            Statement st(db, filteredQueries().top[filterKind(filter)].c_str());
            bindFilter(st, filter);
            st.bind(next, static_cast<std::int64_t>(limit)).bind(next + 1, offset);
            std::vector<StoredRun> runs;
            runs.reserve(static_cast<std::size_t>(std::max(0, std::min(limit, 100))));
            while (st.step()) {
                runs.push_back(st.run());
            }
            return runs;
        });
    }

    std::int64_t count(const RunFilter& filter) override {
        if (!filter.speed && !filter.name) {
            return runs_; // the whole table: counted once, then as the writer adds to it
        }
        return withReader([&](Db& db) {
            Statement st(db, filteredQueries().count[filterKind(filter)].c_str());
            bindFilter(st, filter);
            return st.step() ? st.integer(0) : std::int64_t{0};
        });
    }

    std::optional<StoredRun> run(const std::string& id) override {
        std::string replayId;
        int game = 0;
        if (!splitRunId(id, replayId, game)) {
            return std::nullopt;
        }
        return withReader([&](Db& db) -> std::optional<StoredRun> {
            Statement st(db, sql::kRun);
            st.bind(1, replayId).bind(2, static_cast<std::int64_t>(game));
            if (st.step()) {
                return st.run();
            }
            return std::nullopt;
        });
    }

    std::int64_t place(const StoredRun& run) override {
        return withReader([&](Db& db) {
            Statement st(db, sql::kPlace);
            st.bind(1, run.run.score)
                .bind(2, run.receivedUs)
                .bind(3, run.replayKey)
                .bind(4, static_cast<std::int64_t>(run.game));
            // (SQLite numbers $1 once however often it stands.)
            return (st.step() ? st.integer(0) : 0) + 1;
        });
    }

    std::optional<std::string> replayText(const std::string& replayId) override {
        return withReader([&](Db& db) -> std::optional<std::string> {
            Statement st(db, sql::kReplayText);
            st.bind(1, replayId);
            if (st.step()) {
                return st.text(0);
            }
            return std::nullopt;
        });
    }

    void forEachReplay(const std::function<void(const std::string&, const std::vector<StoredRun>&)>&
                           visit) override {
        withReader([&](Db& db) {
            Statement st(db, sql::kAllReplays);
            while (st.step()) {
                const std::string replayId = st.text(0);
                visit(st.text(1), runsOfReplay(db, replayId));
            }
            return 0;
        });
    }

    std::string secret() override { return secret_; }

    bool healthy() override {
        return withReader([](Db& db) {
            Statement st(db, "SELECT 1");
            return st.step();
        });
    }

    std::optional<std::uint64_t> version() override { return version_.load(); }

  private:
    SubmitResult submitOne(const Submission& s) {
        Db& db = *writer_;
        SubmitResult result;
        {
            Statement st(db, sql::kFindReplay);
            st.bind(1, s.replayId);
            if (st.step()) {
                result.outcome = Outcome::alreadyThere;
                result.runs = runsOfReplay(db, s.replayId);
                return result;
            }
        }
        if (!s.nonce.empty()) {
            Statement st(db, sql::kFindToken);
            st.bind(1, s.nonce);
            if (st.step()) {
                result.outcome = Outcome::tokenReused;
                return result;
            }
            Statement(db, sql::kUseToken).bind(1, s.nonce).bind(2, s.replayId).step();
        }
        result.outcome = Outcome::stored;
        result.runs = insertRuns(db, s);
        return result;
    }

    // The pages a checkpoint copies at once: SQLite's own default.
    static constexpr int kCheckpointPages = 1000;
    // The log's pages past which the writer copies the rest itself, so that the log starts
    // over: 32 MB. Each time holds a batch for 6 to 13 ms (the last pages and a sync of the
    // file), every 70 batches or so under a steady load (every 9 at 1,000 pages).
    static constexpr int kRestartPages = 8000;

    // After each of the writer's commits, with the pages now in the log.
    static int logGrew(void* self, sqlite3*, const char*, int pages) {
        auto* store = static_cast<SqliteStore*>(self);
        store->logPages_ = pages;
        if (pages >= kCheckpointPages) {
            {
                const std::lock_guard<std::mutex> hold(store->checkLock_);
                store->logFull_ = true;
            }
            store->checkReady_.notify_one();
        }
        return SQLITE_OK;
    }

    void checkLoop() {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(checkLock_);
                checkReady_.wait(hold, [this] { return closing_ || logFull_; });
                if (closing_) {
                    return; // the last connection to close copies the rest
                }
                logFull_ = false;
            }
            // Passive: it takes no lock that the writer or the readers wait for. One that
            // fails (busy, a full disk) leaves the log as it was, for the next.
            sqlite3_wal_checkpoint_v2(checker_->get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
            copied_ = true;
        }
    }

    // The log starts over from its beginning only when a write begins with all of it copied
    // into the file. Under a steady load the checkpointer never catches up with the writer, so
    // the log would grow without end, and each commit's sync, growing the file, would cost
    // the file system's journal too. Once the checkpointer has copied most of it, the writer
    // copies the few pages since (between two batches, every submission answered): the next
    // write then overwrites the log from its start.
    void restartLog() {
        if (logPages_ < kRestartPages || !copied_.exchange(false)) {
            return;
        }
        sqlite3_wal_checkpoint_v2(writer_->get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    }

    // The batch's submissions in one transaction.
    void commit(const GroupCommit::Batch& batch, std::vector<SubmitResult>& results) {
        try {
            step(*writer_, "BEGIN IMMEDIATE");
            for (std::size_t i = 0; i < batch.size(); ++i) {
                results[i] = submitOne(*batch[i]);
            }
            step(*writer_, "COMMIT");
        } catch (const StoreError&) {
            sqlite3_exec(writer_->get(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    std::string path_;
    std::unique_ptr<Db> writer_;
    std::string secret_;
    // The runs in the table. The server is the file's one writer: reverify and export only
    // read, so the count stays true while it runs.
    std::atomic<std::int64_t> runs_{0};
    std::atomic<std::uint64_t> version_{0};
    Pool<Db> readers_;
    std::unique_ptr<Db> checker_;
    std::mutex checkLock_;
    std::condition_variable checkReady_;
    bool logFull_ = false;
    bool closing_ = false;
    std::atomic<bool> copied_{false};        // the checkpointer has copied the log since restartLog
    int logPages_ = 0;                       // the writer's thread only
    std::unique_ptr<GroupCommit> committer_; // last: it ends first, using all above
    std::thread checkThread_;
};

} // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    // SQLite counts the memory it takes under one mutex for all connections by default: with
    // a connection for each reading thread and the writer, every allocation waited for it.
    static const bool kConfigured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    if (!kConfigured) {
        throw StoreError("SQLite cannot start");
    }
    return std::make_unique<SqliteStore>(path);
}

void exportTable(Store& source, const std::string& path) {
    const std::string part = path + ".part";
    ::unlink(part.c_str());
    {
        Db db(part, false);
        db.exec("PRAGMA journal_mode=DELETE");
        migrate(db);
        db.exec("BEGIN");
        source.forEachReplay([&](const std::string& text, const std::vector<StoredRun>& runs) {
            if (runs.empty()) {
                return;
            }
            Submission s{runs.front().replayId, text, runs, ""};
            insertRuns(db, s);
        });
        db.exec("COMMIT");
    }
    if (::rename(part.c_str(), path.c_str()) != 0) {
        throw StoreError(path + ": cannot write it");
    }
}

} // namespace zendrak::hall
