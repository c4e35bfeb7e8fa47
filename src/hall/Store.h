#pragma once
// The table of runs behind one interface: SQLite embedded, PostgreSQL to share one table
// between servers. The same schema and the same queries on both.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "headless/HallVerify.h"

namespace zendrak::hall {

// The store cannot answer now (a full disk, a lost database): the server says 503.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct StoredRun {
    std::string id;       // the replay's id, "-2", "-3" after it for its later games
    std::string replayId; // the SHA-256 of the replay's tokens
    int game = 1;         // 1.. within the replay
    Run run;              // name in UTF-8
    bool timed = false;
    std::int64_t receivedUs = 0; // microseconds since 1970 when the store first took it
    std::int64_t replayKey = 0;  // the store's number for the replay, in the order it took them
};

// A run's id: the replay's id, with "-2", "-3", ... for its later games.
std::string runId(const std::string& replayId, int game);
// The replay's id and the game of a run's id as runId makes it; false for any other text.
bool splitRunId(const std::string& id, std::string& replayId, int& game);

struct Submission {
    std::string replayId;
    std::string text;
    std::vector<StoredRun> runs;
    std::string nonce; // the session token's, "" for none
};

enum class Outcome {
    stored,       // new: committed before this returns
    alreadyThere, // the replay was stored before; runs are the stored ones
    tokenReused,  // the token came with another replay before; nothing stored
};

struct SubmitResult {
    Outcome outcome = Outcome::stored;
    std::vector<StoredRun> runs;
};

struct RunFilter {
    std::optional<char> speed;
    std::optional<std::string> name;
};

class Store {
  public:
    virtual ~Store() = default;
    // Every call may throw StoreError.
    virtual SubmitResult submit(const Submission& submission) = 0;
    // Best first: by score, then the earliest, then the id.
    virtual std::vector<StoredRun> top(const RunFilter& filter, int limit, std::int64_t offset) = 0;
    virtual std::int64_t count(const RunFilter& filter) = 0;
    virtual std::optional<StoredRun> run(const std::string& id) = 0;
    // 1 for the best run of the whole table.
    virtual std::int64_t place(const StoredRun& run) = 0;
    virtual std::optional<std::string> replayText(const std::string& replayId) = 0;
    // Every replay with its runs, in the order they came.
    virtual void forEachReplay(
        const std::function<void(const std::string& text, const std::vector<StoredRun>& runs)>&
            visit) = 0;
    // The server's secret for session tokens: made on first use, kept in the store, so that
    // every server on one table signs alike.
    virtual std::string secret() = 0;
    // The store is reachable.
    virtual bool healthy() = 0;
    // A number that changes after each commit that adds runs, before that commit's
    // submissions are answered: an answer made from the table at one version is true until the
    // version changes. None where another process may write the table too (PostgreSQL).
    virtual std::optional<std::uint64_t> version() { return std::nullopt; }
};

// "sqlite:PATH" or "postgresql://..." (or "postgres://..."). Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& where);
// The default: sqlite:$XDG_DATA_HOME/zendrak-hall/hall.sqlite (~/.local/share when it is unset
// or not absolute).
std::string defaultStore();

enum class Engine { sqlite, postgresql };

// The numbered migrations: migration k (1..) brings the schema from version k - 1 to k. Plain
// SQL, the same for both engines where they take the same.
std::vector<std::string> migrations(Engine engine);

} // namespace zendrak::hall
