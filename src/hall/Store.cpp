/*
 * Turns a store's text name into an open Store and holds the schema the stores are built from.
 * openStore looks only at the prefix of the text and hands the rest to the SQLite or the
 * PostgreSQL opener, declared here and defined elsewhere. defaultStore makes a text that openStore
 * accepts, for when the user names no store.
 */
#include "hall/Store.h"

#include <cstdlib>

namespace zendrak::hall {

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo);

const std::vector<std::string>& migrations() {
    // Adjacent literals join into one string, so a comma ends a whole migration, not a statement.
    // The second one also fills its new table from the runs already stored.
    static const std::vector<std::string> kMigrations = {
        // 1: the replays, their runs, the secret and the tokens used.
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE replays (id TEXT PRIMARY KEY, text TEXT NOT NULL,"
        " received_us BIGINT NOT NULL);"
        "CREATE TABLE runs (id TEXT PRIMARY KEY, replay_id TEXT NOT NULL REFERENCES replays(id),"
        " game INTEGER NOT NULL, name TEXT NOT NULL, score BIGINT NOT NULL,"
        " level BIGINT NOT NULL, speed TEXT NOT NULL, keys BIGINT NOT NULL,"
        " paced_ns BIGINT NOT NULL, timed INTEGER NOT NULL, received_us BIGINT NOT NULL);"
        "CREATE INDEX runs_by_place ON runs (score DESC, received_us, id);"
        "CREATE INDEX runs_by_speed ON runs (speed, score DESC, received_us, id);"
        "CREATE INDEX runs_by_name ON runs (name, score DESC, received_us, id);"
        "CREATE INDEX runs_of_replay ON runs (replay_id, game);"
        "CREATE TABLE used_tokens (nonce TEXT PRIMARY KEY, replay_id TEXT NOT NULL);",
        // 2: the runs at each score, so that a place is a sum over the scores above it (far
        // fewer than the runs) rather than a count over the runs above it.
        "CREATE TABLE score_counts (score BIGINT PRIMARY KEY, runs BIGINT NOT NULL);"
        "INSERT INTO score_counts (score, runs) SELECT score, COUNT(*) FROM runs GROUP BY score;",
    };
    return kMigrations;
}

std::string defaultStore() {
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    // An unset, empty or relative value falls through to HOME.
    if (data != nullptr && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.local/share";
    }
    return "sqlite:" + base + "/zendrak-hall/hall.sqlite";
}

std::unique_ptr<Store> openStore(const std::string& where) {
    // The size test turns away a bare "sqlite:", which has no path after its 7 characters.
    if (where.rfind("sqlite:", 0) == 0 && where.size() > 7) {
        return openSqliteStore(where.substr(7));
    }
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        // The whole text goes on, scheme included, unlike the SQLite path.
        return openPostgresStore(where);
    }
    throw StoreError("'" + where + "' is no store: use sqlite:PATH or postgresql://...");
}

} // namespace zendrak::hall
