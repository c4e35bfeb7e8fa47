#pragma once
// The queries both stores run, in the SQL that SQLite and PostgreSQL share: parameters are
// $1, $2, ... (SQLite numbers them in the order they first appear).

namespace zendrak::hall::sql {

// A run's columns: its replay's id first, its replay's number last.
constexpr const char* kRunColumns = "p.id, u.game, u.name, u.score, u.level, u.speed, u.keys,"
                                    " u.paced_ns, u.timed, u.received_us, u.replay";
constexpr const char* kRunsJoined = " FROM runs u JOIN replays p ON p.key = u.replay";
constexpr const char* kSchemaTable =
    "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)";
constexpr const char* kSchemaVersion = "SELECT COALESCE(MAX(version), 0) FROM schema_version";
constexpr const char* kSetVersion = "INSERT INTO schema_version (version) VALUES ($1)";
constexpr const char* kFindReplay = "SELECT key FROM replays WHERE id = $1";
constexpr const char* kFindToken = "SELECT replay_id FROM used_tokens WHERE nonce = $1";
constexpr const char* kUseToken = "INSERT INTO used_tokens (nonce, replay_id) VALUES ($1, $2)";
// No row when the replay is there already.
constexpr const char* kInsertReplay =
    "INSERT INTO replays (id, text, received_us) VALUES ($1, $2, $3)"
    " ON CONFLICT DO NOTHING RETURNING key";
constexpr const char* kInsertRun =
    "INSERT INTO runs (replay, game, name, score, level, speed, keys, paced_ns, timed,"
    " received_us) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)";
constexpr const char* kRunsOfReplay =
    "SELECT p.id, u.game, u.name, u.score, u.level, u.speed, u.keys, u.paced_ns, u.timed,"
    " u.received_us, u.replay FROM runs u JOIN replays p ON p.key = u.replay WHERE p.id = $1"
    " ORDER BY u.game";
constexpr const char* kRun =
    "SELECT p.id, u.game, u.name, u.score, u.level, u.speed, u.keys, u.paced_ns, u.timed,"
    " u.received_us, u.replay FROM runs u JOIN replays p ON p.key = u.replay WHERE p.id = $1"
    " AND u.game = $2";
constexpr const char* kCountScore =
    "INSERT INTO score_counts (score, runs) VALUES ($1, 1)"
    " ON CONFLICT (score) DO UPDATE SET runs = score_counts.runs + 1";
constexpr const char* kAddScore =
    "INSERT INTO score_counts (score, runs) VALUES ($1, $2)"
    " ON CONFLICT (score) DO UPDATE SET runs = score_counts.runs + EXCLUDED.runs";
constexpr const char* kCountAll = "SELECT COALESCE(SUM(runs), 0) FROM score_counts";
// The runs at the scores above, and those before it at its own score: a range of the index
// runs_by_place (a row value bounds it), read from the index alone.
constexpr const char* kPlace =
    "SELECT COALESCE((SELECT SUM(runs) FROM score_counts WHERE score > $1), 0) +"
    " (SELECT COUNT(*) FROM runs WHERE score = $1 AND (received_us, replay, game) < ($2, $3, $4))";
constexpr const char* kReplayText = "SELECT text FROM replays WHERE id = $1";
constexpr const char* kAllReplays = "SELECT id, text FROM replays ORDER BY key";
// Best first: by score, then the run received first, then the replay the store took first,
// then the game.
constexpr const char* kOrder = " ORDER BY u.score DESC, u.received_us, u.replay, u.game";
constexpr const char* kPutSecret =
    "INSERT INTO meta (key, value) VALUES ('secret', $1) ON CONFLICT DO NOTHING";
constexpr const char* kSecret = "SELECT value FROM meta WHERE key = 'secret'";

} // namespace zendrak::hall::sql
