// The portal's data: the queries and changes behind the operations.
#include "Store.hpp"

namespace devportal::store {
namespace {

Account readAccount(const Statement& row) {
  return Account{row.integer(0), row.text(1), row.text(2), row.text(3)};
}

bool readAccountRow(Statement& query, std::optional<Account>& out) {
  const int rc = query.step();
  if (rc == SQLITE_ROW) {
    out = readAccount(query);
    return true;
  }
  out.reset();
  return rc == SQLITE_DONE;
}

std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

bool findAccount(Connection& db, std::string_view nick, std::optional<Account>& out) {
  Statement query(db, "SELECT id, nick, gender, password_hash FROM accounts WHERE nick = ?1");
  query.bind(1, nick);
  return readAccountRow(query, out);
}

bool findAccount(Connection& db, std::int64_t id, std::optional<Account>& out) {
  Statement query(db, "SELECT id, nick, gender, password_hash FROM accounts WHERE id = ?1");
  query.bind(1, id);
  return readAccountRow(query, out);
}

Change createAccount(Connection& db, std::string_view nick, std::string_view passwordHash,
                     std::int64_t nowMs) {
  Statement insert(db,
                   "INSERT INTO accounts (nick, password_hash, consent_ms, created_ms) "
                   "VALUES (?1, ?2, ?3, ?3) ON CONFLICT (nick) DO NOTHING");
  insert.bind(1, nick).bind(2, passwordHash).bind(3, nowMs);
  if (!insert.run()) return Change::Failed;
  return db.changes() == 1 ? Change::Done : Change::Refused;
}

bool purgeTokens(Connection& db, std::int64_t nowMs) {
  Statement expired(db, "DELETE FROM tokens WHERE expires_ms <= ?1");
  expired.bind(1, nowMs);
  if (!expired.run()) return false;
  Statement count(db, "SELECT COUNT(*) FROM tokens");
  if (count.step() != SQLITE_ROW) return false;
  if (count.integer(0) < kMaxLiveTokens) return true;
  Statement overflow(db,
                     "DELETE FROM tokens WHERE digest IN (SELECT digest FROM tokens "
                     "ORDER BY created_ms DESC LIMIT -1 OFFSET ?1)");
  overflow.bind(1, kMaxLiveTokens - 1);
  return overflow.run();
}

bool insertToken(Connection& db, std::string_view digest, std::string_view appUuid,
                 std::int32_t sessionTicket, std::int64_t nowMs, std::int64_t expiresMs) {
  Statement insert(db,
                   "INSERT INTO tokens (digest, app_uuid, account_id, session_ticket, "
                   "created_ms, expires_ms) VALUES (?1, ?2, NULL, ?3, ?4, ?5)");
  insert.bind(1, digest).bind(2, appUuid).bind(3, sessionTicket).bind(4, nowMs).bind(5, expiresMs);
  return insert.run();
}

bool liveToken(Connection& db, std::string_view digest, std::int64_t nowMs,
               std::optional<Token>& out) {
  Statement query(db,
                  "SELECT app_uuid, IFNULL(account_id, 0), session_ticket, expires_ms "
                  "FROM tokens WHERE digest = ?1 AND expires_ms > ?2");
  query.bind(1, digest).bind(2, nowMs);
  const int rc = query.step();
  out.reset();
  if (rc == SQLITE_ROW) {
    out = Token{query.text(0), query.integer(1), static_cast<std::int32_t>(query.integer(2)),
                query.integer(3)};
    return true;
  }
  return rc == SQLITE_DONE;
}

bool endToken(Connection& db, std::string_view digest, std::int64_t nowMs, bool& ended) {
  Statement remove(db, "DELETE FROM tokens WHERE digest = ?1 AND expires_ms > ?2");
  remove.bind(1, digest).bind(2, nowMs);
  if (!remove.run()) return false;
  ended = db.changes() == 1;
  return true;
}

bool signIn(Connection& db, std::string_view digest, std::int64_t accountId) {
  Statement update(db, "UPDATE tokens SET account_id = ?2 WHERE digest = ?1");
  update.bind(1, digest).bind(2, accountId);
  return update.run();
}

bool listSlots(Connection& db, std::int64_t accountId, std::string_view appUuid,
               std::vector<Slot>& out) {
  Statement query(db,
                  "SELECT slot, metadata FROM slots WHERE account_id = ?1 AND app_uuid = ?2 "
                  "ORDER BY slot");
  query.bind(1, accountId).bind(2, appUuid);
  out.clear();
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    out.push_back(Slot{static_cast<std::int32_t>(query.integer(0)), query.text(1)});
  }
  return rc == SQLITE_DONE;
}

Change saveSlot(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                std::string_view metadata, const std::vector<StateItem>& items,
                std::int64_t maxSlots, std::int64_t nowMs) {
  Statement exists(db,
                   "SELECT (SELECT COUNT(*) FROM slots WHERE account_id = ?1 AND app_uuid = ?2), "
                   "EXISTS (SELECT 1 FROM slots WHERE account_id = ?1 AND app_uuid = ?2 "
                   "AND slot = ?3)");
  exists.bind(1, accountId).bind(2, appUuid).bind(3, slot);
  if (exists.step() != SQLITE_ROW) return Change::Failed;
  if (exists.integer(1) == 0 && exists.integer(0) >= maxSlots) return Change::Refused;

  // Replacing the slot row drops its old states through the cascade.
  Statement remove(db, "DELETE FROM slots WHERE account_id = ?1 AND app_uuid = ?2 AND slot = ?3");
  remove.bind(1, accountId).bind(2, appUuid).bind(3, slot);
  Statement insert(db,
                   "INSERT INTO slots (account_id, app_uuid, slot, metadata, saved_ms) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.bind(1, accountId).bind(2, appUuid).bind(3, slot).bind(4, metadata).bind(5, nowMs);
  if (!remove.run() || !insert.run()) return Change::Failed;
  for (const StateItem& item : items) {
    Statement state(db,
                    "INSERT INTO states (account_id, app_uuid, slot, name, state) "
                    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO UPDATE SET state = excluded.state");
    state.bind(1, accountId).bind(2, appUuid).bind(3, slot).bind(4, item.name).bind(5, item.state);
    if (!state.run()) return Change::Failed;
  }
  return Change::Done;
}

bool loadState(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
               std::string_view name, std::optional<std::string>& out) {
  Statement query(db,
                  "SELECT state FROM states WHERE account_id = ?1 AND app_uuid = ?2 "
                  "AND slot = ?3 AND name = ?4");
  query.bind(1, accountId).bind(2, appUuid).bind(3, slot).bind(4, name);
  const int rc = query.step();
  out.reset();
  if (rc == SQLITE_ROW) {
    out = query.text(0);
    return true;
  }
  return rc == SQLITE_DONE;
}

bool removeSlot(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                bool& removed) {
  Statement remove(db, "DELETE FROM slots WHERE account_id = ?1 AND app_uuid = ?2 AND slot = ?3");
  remove.bind(1, accountId).bind(2, appUuid).bind(3, slot);
  if (!remove.run()) return false;
  removed = db.changes() == 1;
  return true;
}

Change saveRank(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                std::int32_t score, std::int32_t credit, std::int64_t nowMs) {
  Statement count(db,
                  "SELECT (SELECT COUNT(*) FROM ranks WHERE account_id = ?1 AND app_uuid = ?2), "
                  "EXISTS (SELECT 1 FROM ranks WHERE account_id = ?1 AND app_uuid = ?2 "
                  "AND slot = ?3)");
  count.bind(1, accountId).bind(2, appUuid).bind(3, slot);
  if (count.step() != SQLITE_ROW) return Change::Failed;
  if (count.integer(1) == 0 && count.integer(0) >= kMaxRankSlots) return Change::Refused;
  Statement upsert(db,
                   "INSERT INTO ranks (account_id, app_uuid, slot, best_score, submissions, "
                   "credit_total, updated_ms) VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6) "
                   "ON CONFLICT DO UPDATE SET best_score = MAX(best_score, excluded.best_score), "
                   "submissions = submissions + 1, credit_total = credit_total + "
                   "excluded.credit_total, updated_ms = excluded.updated_ms");
  upsert.bind(1, accountId)
      .bind(2, appUuid)
      .bind(3, slot)
      .bind(4, score)
      .bind(5, credit)
      .bind(6, nowMs);
  return upsert.run() ? Change::Done : Change::Failed;
}

bool readCounter(Connection& db, std::string_view appUuid, std::string_view key,
                 std::int32_t& count) {
  Statement query(db, "SELECT count FROM counters WHERE app_uuid = ?1 AND name = ?2");
  query.bind(1, appUuid).bind(2, key);
  const int rc = query.step();
  count = rc == SQLITE_ROW ? static_cast<std::int32_t>(query.integer(0)) : 0;
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

Change incrementCounter(Connection& db, std::string_view appUuid, std::string_view key,
                        std::int32_t increment, std::int32_t& count) {
  Statement query(db,
                  "SELECT (SELECT COUNT(*) FROM counters WHERE app_uuid = ?1), "
                  "(SELECT count FROM counters WHERE app_uuid = ?1 AND name = ?2)");
  query.bind(1, appUuid).bind(2, key);
  if (query.step() != SQLITE_ROW) return Change::Failed;
  const bool exists = !query.isNull(1);
  if (!exists && query.integer(0) >= kMaxCountersPerApp) return Change::Refused;
  count = wrappingAdd(exists ? static_cast<std::int32_t>(query.integer(1)) : 0, increment);
  Statement upsert(db,
                   "INSERT INTO counters (app_uuid, name, count) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT DO UPDATE SET count = excluded.count");
  upsert.bind(1, appUuid).bind(2, key).bind(3, count);
  return upsert.run() ? Change::Done : Change::Failed;
}

}  // namespace devportal::store
