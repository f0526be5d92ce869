#include "db/Schema.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "db/DatabaseError.h"

namespace bd::server {
namespace {

// Step 1: the first schema. Money is integer cents, gold integer chips.
const char* kStep1 = R"SQL(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  created_at INTEGER NOT NULL,
  name TEXT NOT NULL,
  head_index INTEGER NOT NULL DEFAULT 0,
  email TEXT UNIQUE,
  password_hash TEXT,
  show_guide INTEGER NOT NULL DEFAULT 1,
  chips INTEGER NOT NULL DEFAULT 0 CHECK (chips >= 0),
  money_cents INTEGER NOT NULL DEFAULT 0 CHECK (money_cents >= 0),
  bonus_day INTEGER NOT NULL DEFAULT -1,
  language TEXT NOT NULL DEFAULT '',
  timezone TEXT NOT NULL DEFAULT '',
  device_info TEXT NOT NULL DEFAULT '',
  idfa TEXT NOT NULL DEFAULT '',
  appsflyer_id TEXT NOT NULL DEFAULT '',
  is_organic INTEGER,
  organic_media_source TEXT NOT NULL DEFAULT ''
);
CREATE TABLE guest_devices (
  udid TEXT NOT NULL,
  bundle_id TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id),
  PRIMARY KEY (udid, bundle_id)
);
CREATE TABLE tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  expires_at INTEGER NOT NULL
);
CREATE INDEX tokens_by_user ON tokens(user_id);
CREATE TABLE upgrade_reports (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  udid TEXT NOT NULL,
  report TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE ledger (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  chips_delta INTEGER NOT NULL,
  cents_delta INTEGER NOT NULL,
  ref TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX ledger_by_user ON ledger(user_id);
CREATE TABLE matches (
  id INTEGER PRIMARY KEY,
  room_id INTEGER NOT NULL,
  seed INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  open INTEGER NOT NULL,
  house_name TEXT,
  house_head INTEGER,
  house_score INTEGER,
  paired_at INTEGER
);
CREATE INDEX matches_open ON matches(room_id, open, created_at);
CREATE TABLE games (
  id INTEGER PRIMARY KEY,
  match_id INTEGER NOT NULL REFERENCES matches(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  game_no INTEGER NOT NULL,
  room_id INTEGER NOT NULL,
  status INTEGER NOT NULL,
  score INTEGER,
  score_params TEXT,
  game_params TEXT,
  wheel_mismatch INTEGER NOT NULL DEFAULT 0,
  win INTEGER NOT NULL DEFAULT 0,
  forfeit INTEGER NOT NULL DEFAULT 0,
  settled INTEGER NOT NULL DEFAULT 0,
  fee_units INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  begun_at INTEGER,
  ended_at INTEGER,
  claimed_at INTEGER,
  UNIQUE (user_id, game_no)
);
CREATE INDEX games_by_match ON games(match_id);
CREATE INDEX games_by_room_score ON games(room_id, ended_at);
CREATE TABLE orders (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  status INTEGER NOT NULL,
  secret_hash TEXT UNIQUE,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE messages (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  read INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX messages_by_user ON messages(user_id);
CREATE TABLE profiles (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  verify_email TEXT NOT NULL DEFAULT '',
  info TEXT NOT NULL DEFAULT '{}',
  updated_at INTEGER NOT NULL
);
CREATE TABLE replies (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE analytics_events (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  signature TEXT NOT NULL UNIQUE,
  fields TEXT NOT NULL,
  reply TEXT NOT NULL,
  received_at INTEGER NOT NULL
);
)SQL";

// Step 2: the house's recent-score sample (the last real scores of a room, read at every match
// against the house) comes from an index that holds everything it needs, instead of one table
// lookup per score.
const char* kStep2 = R"SQL(
DROP INDEX games_by_room_score;
CREATE INDEX games_recent_scores ON games(room_id, ended_at, id, score, forfeit)
  WHERE score IS NOT NULL AND forfeit = 0;
)SQL";

// Step 3: cash-out and the operator console. A payout holds the money taken from the balance
// until the operator pays it or refuses it (which returns it); one per player's request id.
// Operator sessions keep only a digest of their cookie; every operator action is audited.
const char* kStep3 = R"SQL(
CREATE TABLE payouts (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  request_id INTEGER NOT NULL,
  amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),
  fee_cents INTEGER NOT NULL CHECK (fee_cents >= 0 AND fee_cents < amount_cents),
  wallet TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('pending', 'paid', 'refused')),
  reason TEXT NOT NULL DEFAULT '',
  payout_ref TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  decided_at INTEGER,
  UNIQUE (user_id, request_id)
);
CREATE INDEX payouts_by_state ON payouts(state, id);
CREATE TABLE payout_wallets (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  email TEXT NOT NULL,
  registered_at INTEGER NOT NULL
);
CREATE TABLE operator_sessions (
  token_hash TEXT PRIMARY KEY,
  csrf TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE operator_audit (
  id INTEGER PRIMARY KEY,
  at INTEGER NOT NULL,
  peer TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  detail TEXT NOT NULL
);
)SQL";

// Step 4: the server replays every match game from its input log. `score` and `score_params`
// now hold the replayed result and are set only once the replay ran (`verified`); what the
// client reported is kept beside them. Only verified scores feed the house's sample. Games
// settled before this step count as verified; games left unsettled have no log and stay so.
const char* kStep4 = R"SQL(
ALTER TABLE games ADD COLUMN reported_score INTEGER;
ALTER TABLE games ADD COLUMN reported_params TEXT;
ALTER TABLE games ADD COLUMN input_log TEXT;
ALTER TABLE games ADD COLUMN verified INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN score_mismatch INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN end_reason TEXT;
ALTER TABLE games ADD COLUMN verify_attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE games ADD COLUMN verify_after INTEGER NOT NULL DEFAULT 0;
UPDATE games SET verified = 1, reported_score = score, reported_params = score_params
  WHERE score IS NOT NULL AND settled = 1;
UPDATE games SET reported_score = score, reported_params = score_params, score = NULL, score_params = NULL
  WHERE score IS NOT NULL AND settled = 0;
DROP INDEX games_recent_scores;
CREATE INDEX games_recent_scores ON games(room_id, ended_at, id, score, forfeit)
  WHERE score IS NOT NULL AND forfeit = 0 AND verified = 1;
CREATE INDEX games_unverified ON games(verify_after) WHERE reported_score IS NOT NULL AND verified = 0 AND forfeit = 0;
)SQL";

// Step 5: every player's skill rating, from the results the server verified. Kept in
// thousandths (volatility in millionths) so that every back end reads back the same numbers.
const char* kStep5 = R"SQL(
CREATE TABLE ratings (
  user_id INTEGER PRIMARY KEY REFERENCES users(id),
  rating INTEGER NOT NULL,
  deviation INTEGER NOT NULL,
  volatility INTEGER NOT NULL,
  games INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX ratings_by_rating ON ratings(rating);
)SQL";

// Step 6: stored replies used to keep log-in tokens and card client secrets in the clear; those
// operations are no longer stored, so the old replies go (secure_delete zeroes the freed pages).
// Games begun and never started are found for their refund through a small partial index.
const char* kStep6 = R"SQL(
PRAGMA secure_delete=ON;
DELETE FROM replies;
PRAGMA secure_delete=OFF;
CREATE INDEX games_unstarted ON games(created_at) WHERE status = 1 AND forfeit = 0;
)SQL";

// Step 7: failed operator log-ins, one row each, where every instance on a shared database
// counts them; rows older than the limiter's window are deleted as log-ins come.
const char* kStep7 = R"SQL(
CREATE TABLE operator_login_failures (
  id INTEGER PRIMARY KEY,
  peer TEXT NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX operator_login_failures_by_peer ON operator_login_failures(peer, at);
CREATE INDEX operator_login_failures_by_time ON operator_login_failures(at);
)SQL";

// Step 8: rows whose updates touch no indexed column can be rewritten in place on a database
// server (no new index entries, which serializable transactions on other rows would meet).
// Unstarted games are found by their missing start rather than by status, so that a claim or a
// settlement (status only) stays in place; no query reads ratings by rating.
const char* kStep8 = R"SQL(
DROP INDEX games_unstarted;
CREATE INDEX games_unstarted ON games(created_at) WHERE begun_at IS NULL AND forfeit = 0;
DROP INDEX ratings_by_rating;
)SQL";

const char* kSteps[] = {kStep1, kStep2, kStep3, kStep4, kStep5, kStep6, kStep7, kStep8};
static_assert(std::size(kSteps) == Schema::kVersion, "one SQLite step per schema version");

// A database server starts at the schema the SQLite steps above reach (version 6) in one step:
// the same tables, columns, checks and indexes. Integers are 64-bit everywhere, as in SQLite;
// ids come from identity columns. Later steps are written once per dialect under one number.
const char* kServerBase = R"SQL(
CREATE TABLE users (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  created_at BIGINT NOT NULL,
  name TEXT NOT NULL,
  head_index BIGINT NOT NULL DEFAULT 0,
  email TEXT UNIQUE,
  password_hash TEXT,
  show_guide BIGINT NOT NULL DEFAULT 1,
  chips BIGINT NOT NULL DEFAULT 0 CHECK (chips >= 0),
  money_cents BIGINT NOT NULL DEFAULT 0 CHECK (money_cents >= 0),
  bonus_day BIGINT NOT NULL DEFAULT -1,
  language TEXT NOT NULL DEFAULT '',
  timezone TEXT NOT NULL DEFAULT '',
  device_info TEXT NOT NULL DEFAULT '',
  idfa TEXT NOT NULL DEFAULT '',
  appsflyer_id TEXT NOT NULL DEFAULT '',
  is_organic BIGINT,
  organic_media_source TEXT NOT NULL DEFAULT ''
);
CREATE TABLE guest_devices (
  udid TEXT NOT NULL,
  bundle_id TEXT NOT NULL,
  user_id BIGINT NOT NULL REFERENCES users(id),
  PRIMARY KEY (udid, bundle_id)
);
CREATE TABLE tokens (
  token_hash TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  expires_at BIGINT NOT NULL
);
CREATE INDEX tokens_by_user ON tokens(user_id);
CREATE TABLE upgrade_reports (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  udid TEXT NOT NULL,
  report TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE ledger (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  chips_delta BIGINT NOT NULL,
  cents_delta BIGINT NOT NULL,
  ref TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX ledger_by_user ON ledger(user_id);
CREATE TABLE matches (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  room_id BIGINT NOT NULL,
  seed BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  open BIGINT NOT NULL,
  house_name TEXT,
  house_head BIGINT,
  house_score BIGINT,
  paired_at BIGINT
);
CREATE INDEX matches_open ON matches(room_id, open, created_at);
-- What matching reads, and only matches still waiting are in it: a new match played against the
-- house at once never touches the pages a waiting player's search reads, so the two do not
-- conflict in the serializable order.
CREATE INDEX matches_waiting ON matches(room_id, created_at) WHERE open = 1;
CREATE TABLE games (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  match_id BIGINT NOT NULL REFERENCES matches(id),
  user_id BIGINT NOT NULL REFERENCES users(id),
  game_no BIGINT NOT NULL,
  room_id BIGINT NOT NULL,
  status BIGINT NOT NULL,
  score BIGINT,
  score_params TEXT,
  game_params TEXT,
  wheel_mismatch BIGINT NOT NULL DEFAULT 0,
  win BIGINT NOT NULL DEFAULT 0,
  forfeit BIGINT NOT NULL DEFAULT 0,
  settled BIGINT NOT NULL DEFAULT 0,
  fee_units BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  begun_at BIGINT,
  ended_at BIGINT,
  claimed_at BIGINT,
  reported_score BIGINT,
  reported_params TEXT,
  input_log TEXT,
  verified BIGINT NOT NULL DEFAULT 0,
  score_mismatch BIGINT NOT NULL DEFAULT 0,
  end_reason TEXT,
  verify_attempts BIGINT NOT NULL DEFAULT 0,
  verify_after BIGINT NOT NULL DEFAULT 0,
  UNIQUE (user_id, game_no)
);
CREATE INDEX games_by_match ON games(match_id);
CREATE INDEX games_recent_scores ON games(room_id, ended_at, id, score, forfeit)
  WHERE score IS NOT NULL AND forfeit = 0 AND verified = 1;
CREATE INDEX games_unverified ON games(verify_after) WHERE reported_score IS NOT NULL AND verified = 0 AND forfeit = 0;
CREATE INDEX games_unstarted ON games(created_at) WHERE status = 1 AND forfeit = 0;
CREATE TABLE orders (
  id TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  amount_cents BIGINT NOT NULL,
  status BIGINT NOT NULL,
  secret_hash TEXT UNIQUE,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE TABLE messages (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  read BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX messages_by_user ON messages(user_id);
CREATE TABLE profiles (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  verify_email TEXT NOT NULL DEFAULT '',
  info TEXT NOT NULL DEFAULT '{}',
  updated_at BIGINT NOT NULL
);
CREATE TABLE replies (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE TABLE analytics_events (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  path TEXT NOT NULL,
  signature TEXT NOT NULL UNIQUE,
  fields TEXT NOT NULL,
  reply TEXT NOT NULL,
  received_at BIGINT NOT NULL
);
CREATE TABLE payouts (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  request_id BIGINT NOT NULL,
  amount_cents BIGINT NOT NULL CHECK (amount_cents > 0),
  fee_cents BIGINT NOT NULL CHECK (fee_cents >= 0 AND fee_cents < amount_cents),
  wallet TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('pending', 'paid', 'refused')),
  reason TEXT NOT NULL DEFAULT '',
  payout_ref TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  decided_at BIGINT,
  UNIQUE (user_id, request_id)
);
CREATE INDEX payouts_by_state ON payouts(state, id);
CREATE TABLE payout_wallets (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  email TEXT NOT NULL,
  registered_at BIGINT NOT NULL
);
CREATE TABLE operator_sessions (
  token_hash TEXT PRIMARY KEY,
  csrf TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE TABLE operator_audit (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  at BIGINT NOT NULL,
  peer TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  detail TEXT NOT NULL
);
CREATE TABLE ratings (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  rating BIGINT NOT NULL,
  deviation BIGINT NOT NULL,
  volatility BIGINT NOT NULL,
  games BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX ratings_by_rating ON ratings(rating);
)SQL";
constexpr int kServerBaseVersion = 6;
// Steps after the base, for a database server: kServerSteps[i] leads to kServerBaseVersion + i + 1.
const char* kServerStep7 = R"SQL(
CREATE TABLE operator_login_failures (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  peer TEXT NOT NULL,
  at BIGINT NOT NULL
);
CREATE INDEX operator_login_failures_by_peer ON operator_login_failures(peer, at);
CREATE INDEX operator_login_failures_by_time ON operator_login_failures(at);
)SQL";
// The same as SQLite's step 8; and pages of the rows updated most keep room for new versions of
// their rows, which is what lets an update stay on its page.
const char* kServerStep8 = R"SQL(
DROP INDEX games_unstarted;
CREATE INDEX games_unstarted ON games(created_at) WHERE begun_at IS NULL AND forfeit = 0;
DROP INDEX ratings_by_rating;
ALTER TABLE games SET (fillfactor = 70);
ALTER TABLE users SET (fillfactor = 70);
ALTER TABLE ratings SET (fillfactor = 70);
)SQL";
const char* const kServerSteps[] = {kServerStep7, kServerStep8};
static_assert(std::size(kServerSteps) == Schema::kVersion - kServerBaseVersion, "one server step per later SQLite step");

// The step reached, on a database server: one row in schema_version (none before the first step).
int ServerVersion(Database& db) {
  {
    Database::Query exists = db.Prepare("SELECT COUNT(*) FROM information_schema.tables WHERE table_name = 'schema_version' "
                                        "AND table_schema = current_schema()");
    if (!exists->Step() || exists->Int(0) == 0) return 0;
  }
  Database::Query q = db.Prepare("SELECT version FROM schema_version");
  return q->Step() ? static_cast<int>(q->Int(0)) : 0;
}

void MigrateServer(Database& db, int target) {
  if (target != Schema::kVersion && target < kServerBaseVersion) {
    throw DatabaseError("a database server starts at schema " + std::to_string(kServerBaseVersion));
  }
  db.Begin();
  try {
    // Instances starting together: one migrates, the others wait here and then find it done.
    db.Exec("SELECT pg_advisory_xact_lock(7316482)");
    const int current = ServerVersion(db);
    if (current > Schema::kVersion) {
      throw DatabaseError("database schema " + std::to_string(current) + " is newer than this server (" +
                          std::to_string(Schema::kVersion) + ")");
    }
    if (current == 0) {
      db.Exec(kServerBase);
      db.Exec("CREATE TABLE schema_version (version BIGINT NOT NULL)");
      auto q = db.Prepare("INSERT INTO schema_version(version) VALUES(?1)");
      q->Bind(1, kServerBaseVersion).Run();
    }
    for (int step = std::max(current, kServerBaseVersion); step < target; ++step) {
      db.Exec(kServerSteps[step - kServerBaseVersion]);
      auto q = db.Prepare("UPDATE schema_version SET version = ?1");
      q->Bind(1, step + 1).Run();
    }
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
}

}  // namespace

int Schema::CurrentVersion(Database& db) {
  if (db.Shared()) return ServerVersion(db);
  Database::Query q = db.Prepare("PRAGMA user_version");
  return q->Step() ? static_cast<int>(q->Int(0)) : 0;
}

void Schema::Migrate(Database& db, int target) {
  if (db.Shared()) return MigrateServer(db, target);
  const int current = CurrentVersion(db);
  if (current > kVersion) {
    throw DatabaseError("database schema " + std::to_string(current) + " is newer than this server (" +
                        std::to_string(kVersion) + ")");
  }
  if (target < 1 || target > kVersion) throw DatabaseError("no schema version " + std::to_string(target));
  for (int step = current; step < target; ++step) {
    db.Begin();
    try {
      db.Exec(kSteps[step]);
      const std::string setVersion = "PRAGMA user_version=" + std::to_string(step + 1);
      db.Exec(setVersion.c_str());
      db.Commit();
    } catch (...) {
      db.Rollback();
      throw;
    }
  }
}

}  // namespace bd::server
