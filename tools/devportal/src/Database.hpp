// SQLite for the portal: one connection per worker at a time from a pool (a connection is never
// shared between threads), statements with bound parameters only, and transactions that roll
// back unless committed. WAL journal, so readers never wait. SQLite has one writer at a time:
// the portal's own writers queue on a mutex (SQLite's busy wait sleeps in growing steps and
// lets a crowd of writers wait seconds), then take the file's lock up front (BEGIN IMMEDIATE),
// waiting up to the busy timeout only for another process such as `devportal add-user`.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devportal {

class Connection;

struct PreparedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool inUse = false;
};

// A statement prepared once per connection and kept (the SQL texts are the program's own
// literals, so the text's address names it); used by one Statement at a time, reset after use.
class Statement final {
 public:
  Statement(Connection& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool prepared() const { return stmt != nullptr; }
  // Parameters are numbered from 1, as in the SQL text (?1, ?2, ...).
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, std::string_view text);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // step() that must finish the statement: true on SQLITE_DONE.
  bool run();

  std::int64_t integer(int column) const;
  std::string text(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3_stmt* stmt = nullptr;
  PreparedStatement* cached = nullptr;  // the connection's entry, when this one is kept
  bool bindFailed = false;
};

class Connection final {
 public:
  static std::unique_ptr<Connection> open(const std::string& path, std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db; }
  // The lock the portal's writers queue on; none for a connection of its own.
  std::mutex* writers() const { return writerQueue; }
  bool exec(const char* sql);
  std::string lastError() const;
  std::int64_t changes() const;
  std::int64_t lastInsertId() const;

 private:
  explicit Connection(sqlite3* db) : db(db) {}
  friend class Database;
  friend class Statement;
  sqlite3* db;
  std::mutex* writerQueue = nullptr;
  std::unordered_map<const char*, PreparedStatement> prepared;
};

class Transaction final {
 public:
  enum class Kind { Read, Write };
  Transaction(Connection& connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool begun() const { return open; }
  bool commit();

 private:
  Connection& connection;
  std::unique_lock<std::mutex> queued;
  bool open = false;
};

class Database final {
 public:
  // Opens (creating when missing) the database and brings its tables up to date.
  static std::unique_ptr<Database> open(const std::string& path, std::string& error);

  class Lease final {
   public:
    Lease(Database& owner, std::unique_ptr<Connection> connection)
        : owner(owner), connection(std::move(connection)) {}
    ~Lease() { owner.giveBack(std::move(connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() const { return connection.get(); }
    Connection& operator*() const { return *connection; }
    explicit operator bool() const { return connection != nullptr; }

   private:
    Database& owner;
    std::unique_ptr<Connection> connection;
  };

  // A connection for this thread until the lease ends; empty when SQLite cannot open one.
  Lease lease();

  // Empties every table, keeping the schema.
  bool reset(std::string& error);

 private:
  explicit Database(std::string path) : path(std::move(path)) {}
  void giveBack(std::unique_ptr<Connection> connection);

  std::string path;
  std::mutex writerQueue;
  std::mutex poolMutex;
  std::vector<std::unique_ptr<Connection>> idle;
};

}  // namespace devportal
