// SQLite for the portal: pool, statements, transactions and the schema.
#include "Database.hpp"

#include "Log.hpp"

namespace devportal {
namespace {

// Opens SQLite connections, hands them out from a pool, and wraps statements and transactions so
// that their destructors clean up. Work starts with Database::lease(); Statement and Transaction
// objects are then built on the leased connection and must end before the lease does, because they
// refer into it. Pooled connections point to one writer mutex inside the Database, which therefore
// has to outlive them. A Statement remembers a failed bind and reports it from step(), so a chain
// of calls needs one check at its end.
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;

// Tokens are kept as digests. Slots, ranks and counters belong to an application (its UUID);
// slots and ranks also to an account.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  nick TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  gender TEXT NOT NULL DEFAULT '',
  consent_ms INTEGER NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  digest TEXT PRIMARY KEY,
  app_uuid TEXT NOT NULL,
  account_id INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
  session_ticket INTEGER NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_by_expiry ON tokens(expires_ms);
CREATE TABLE IF NOT EXISTS slots (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  app_uuid TEXT NOT NULL,
  slot INTEGER NOT NULL,
  metadata TEXT NOT NULL,
  saved_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, app_uuid, slot)
);
CREATE TABLE IF NOT EXISTS states (
  account_id INTEGER NOT NULL,
  app_uuid TEXT NOT NULL,
  slot INTEGER NOT NULL,
  name TEXT NOT NULL,
  state TEXT NOT NULL,
  PRIMARY KEY (account_id, app_uuid, slot, name),
  FOREIGN KEY (account_id, app_uuid, slot) REFERENCES slots(account_id, app_uuid, slot)
    ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS ranks (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  app_uuid TEXT NOT NULL,
  slot INTEGER NOT NULL,
  best_score INTEGER NOT NULL,
  submissions INTEGER NOT NULL,
  credit_total INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, app_uuid, slot)
);
CREATE TABLE IF NOT EXISTS counters (
  app_uuid TEXT NOT NULL,
  name TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (app_uuid, name)
);
)sql";

}  // namespace

// The cache is keyed by the pointer, not by the characters: a buffer reused for other SQL would
// find the earlier statement. A free entry is reused, an empty one is filled, and a busy one
// leaves this object with a private copy.
Statement::Statement(Connection& db, const char* sql) {
  PreparedStatement& entry = db.prepared[sql];
  if (entry.stmt && !entry.inUse) {
    stmt = entry.stmt;
  } else if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
             SQLITE_OK) {
    log::error(std::string("storage: cannot prepare a statement: ") + sqlite3_errmsg(db.handle()));
    stmt = nullptr;
    return;
  } else if (!entry.stmt) {
    entry.stmt = stmt;
  }
  // False only when the entry was busy: the private copy then stays out of the cache and the
  // destructor finalizes it.
  if (entry.stmt == stmt) {
    entry.inUse = true;
    cached = &entry;
  }
}

Statement::~Statement() {
  if (!cached) {
    sqlite3_finalize(stmt);
    return;
  }
  // Reset ends a query that was not read to its end, with any read lock it holds. Bindings survive
  // a reset, so they are cleared separately, or the next user could run with old values.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  cached->inUse = false;
}

Statement& Statement::bind(int index, std::int64_t value) {
  if (!stmt || sqlite3_bind_int64(stmt, index, value) != SQLITE_OK) bindFailed = true;
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT: SQLite copies the text, so the caller's buffer may go away.
  if (!stmt || sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK) {
    bindFailed = true;
  }
  return *this;
}

int Statement::step() {
  if (!stmt || bindFailed) return SQLITE_MISUSE;
  return sqlite3_step(stmt);
}

bool Statement::run() { return step() == SQLITE_DONE; }

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt, column); }

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
  // sqlite3_column_text may convert the value to UTF-8, so the byte count is asked for afterwards.
  // NULL comes back as empty text; isNull() tells the two apart.
  const auto* bytes = sqlite3_column_text(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string();
}

std::unique_ptr<Connection> Connection::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<Connection> connection(new Connection(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // Both settings belong to the connection, not to the file, so each new one needs them. SQLite
  // leaves foreign keys off by default, and the schema's ON DELETE clauses would then do nothing.
  if (!connection->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;")) {
    error = connection->lastError();
    return nullptr;
  }
  return connection;
}

Connection::~Connection() {
  // sqlite3_close refuses a connection that still has unfinalized statements, so the cache goes
  // first.
  for (auto& [sql, entry] : prepared) sqlite3_finalize(entry.stmt);
  sqlite3_close(db);
}

bool Connection::exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

std::string Connection::lastError() const { return sqlite3_errmsg(db); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db); }
std::int64_t Connection::lastInsertId() const { return sqlite3_last_insert_rowid(db); }

// The mutex is taken before the file lock, so a queued writer does not hold the file. A thread
// must not begin a second write transaction while its first is open: the mutex is not recursive.
Transaction::Transaction(Connection& connection, Kind kind) : connection(connection) {
  if (kind == Kind::Write && connection.writers()) {
    queued = std::unique_lock<std::mutex>(*connection.writers());
  }
  open = connection.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
  if (!open) log::error("storage: cannot begin a transaction: " + connection.lastError());
}

Transaction::~Transaction() {
  // Runs before the member queued is destroyed, so the next writer gets the mutex only after this
  // rollback.
  if (open) connection.exec("ROLLBACK");
}

bool Transaction::commit() {
  if (!open) return false;
  open = false;
  const bool committed = connection.exec("COMMIT");
  if (!committed) {
    log::error("storage: cannot commit: " + connection.lastError());
    // A COMMIT that fails, for example as busy, can leave the transaction open, and the connection
    // would go back to the pool inside it.
    connection.exec("ROLLBACK");
  }
  if (queued.owns_lock()) queued.unlock();
  return committed;
}

std::unique_ptr<Database> Database::open(const std::string& path, std::string& error) {
  auto connection = Connection::open(path, error);
  if (!connection) return nullptr;
  // WAL lets readers go on while one writer writes; it is a property of the file, set once.
  {
    Statement mode(*connection, "PRAGMA journal_mode = WAL");
    if (mode.step() != SQLITE_ROW || mode.text(0) != "wal") {
      error = "cannot switch the database to WAL: " + connection->lastError();
      return nullptr;
    }
  }
  std::int64_t current = -1;
  {
    Statement version(*connection, "PRAGMA user_version");
    if (version.step() == SQLITE_ROW) current = version.integer(0);
  }
  // A new file reports 0 and goes on to have its tables made; with kSchemaVersion at 1, a file
  // reporting 2 is refused before its tables are touched.
  if (current > kSchemaVersion) {
    error = "the database was made by a newer portal (schema " + std::to_string(current) + ")";
    return nullptr;
  }
  {
    // Tables and version number commit together or not at all. IF NOT EXISTS lets this run at each
    // start, but it also leaves an existing table as it is, so editing a CREATE text does not
    // alter older files.
    Transaction tx(*connection, Transaction::Kind::Write);
    if (!tx.begun() || !connection->exec(kSchema) ||
        !connection->exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str()) ||
        !tx.commit()) {
      error = "cannot create the tables: " + connection->lastError();
      return nullptr;
    }
  }
  std::unique_ptr<Database> database(new Database(path));
  connection->writerQueue = &database->writerQueue;
  database->idle.push_back(std::move(connection));
  return database;
}

// Takes the connection returned last, which keeps its prepared statements, or opens a new one
// outside the lock so that other threads need not wait. The pool has no upper limit. Test the
// lease before use: it is empty when opening fails.
Database::Lease Database::lease() {
  {
    std::lock_guard lock(poolMutex);
    if (!idle.empty()) {
      auto connection = std::move(idle.back());
      idle.pop_back();
      return Lease(*this, std::move(connection));
    }
  }
  std::string error;
  auto connection = Connection::open(path, error);
  if (connection) {
    connection->writerQueue = &writerQueue;
  } else {
    log::error("storage: cannot open a connection: " + error);
  }
  return Lease(*this, std::move(connection));
}

void Database::giveBack(std::unique_ptr<Connection> connection) {
  if (!connection) return;
  std::lock_guard lock(poolMutex);
  idle.push_back(std::move(connection));
}

bool Database::reset(std::string& error) {
  auto connection = lease();
  if (!connection) {
    error = "cannot open the database";
    return false;
  }
  Transaction tx(*connection, Transaction::Kind::Write);
  if (!tx.begun() ||
      !connection->exec("DELETE FROM states; DELETE FROM slots; DELETE FROM ranks;"
                        "DELETE FROM counters; DELETE FROM tokens; DELETE FROM accounts;") ||
      !tx.commit()) {
    error = connection->lastError();
    return false;
  }
  // VACUUM cannot run inside a transaction, so it follows the commit. Its result is ignored
  // because the rows are already gone.
  connection->exec("VACUUM");
  return true;
}

}  // namespace devportal
