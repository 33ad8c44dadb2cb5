// The portal's data, one function per query or change, each inside the caller's transaction:
// accounts, tokens (kept as digests), saved slots with their states, ranks and counters. Every
// value reaches SQLite as a bound parameter. Functions return false on a storage error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database.hpp"

namespace devportal::store {

struct Account {
  std::int64_t id = 0;
  std::string nick;
  std::string gender;
  std::string passwordHash;
};

struct Token {
  std::string appUuid;
  std::int64_t accountId = 0;  // 0: nobody has signed in under the token
  std::int32_t sessionTicket = 0;
  std::int64_t expiresMs = 0;
};

struct Slot {
  std::int32_t number = 0;
  std::string metadata;
};

struct StateItem {
  std::string name;
  std::string state;
};

// Rules that bound what one client can make the database hold.
inline constexpr std::int64_t kMaxLiveTokens = 100000;
inline constexpr std::int64_t kMaxRankSlots = 100;
inline constexpr std::int64_t kMaxCountersPerApp = 1000;

enum class Change { Done, Refused, Failed };

// Nicknames compare without regard to ASCII letter case.
bool findAccount(Connection& db, std::string_view nick, std::optional<Account>& out);
bool findAccount(Connection& db, std::int64_t id, std::optional<Account>& out);
// Refused: the nickname is taken.
Change createAccount(Connection& db, std::string_view nick, std::string_view passwordHash,
                     std::int64_t nowMs);

// Removes expired tokens, and the oldest live ones beyond kMaxLiveTokens.
bool purgeTokens(Connection& db, std::int64_t nowMs);
bool insertToken(Connection& db, std::string_view digest, std::string_view appUuid,
                 std::int32_t sessionTicket, std::int64_t nowMs, std::int64_t expiresMs);
// A token that exists and has not expired.
bool liveToken(Connection& db, std::string_view digest, std::int64_t nowMs,
               std::optional<Token>& out);
// Ends a live token; `ended` tells whether there was one.
bool endToken(Connection& db, std::string_view digest, std::int64_t nowMs, bool& ended);
bool signIn(Connection& db, std::string_view digest, std::int64_t accountId);

bool listSlots(Connection& db, std::int64_t accountId, std::string_view appUuid,
               std::vector<Slot>& out);
// Replaces the slot's metadata and states. Refused: a new slot beyond maxSlots.
Change saveSlot(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                std::string_view metadata, const std::vector<StateItem>& items,
                std::int64_t maxSlots, std::int64_t nowMs);
bool loadState(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
               std::string_view name, std::optional<std::string>& out);
bool removeSlot(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                bool& removed);

// Keeps the best score per slot and adds up the credit. Refused: a new slot beyond
// kMaxRankSlots.
Change saveRank(Connection& db, std::int64_t accountId, std::string_view appUuid, std::int32_t slot,
                std::int32_t score, std::int32_t credit, std::int64_t nowMs);

// A counter that was never incremented reads 0.
bool readCounter(Connection& db, std::string_view appUuid, std::string_view key,
                 std::int32_t& count);
// Adds with 32-bit wrapping. Refused: a new counter beyond kMaxCountersPerApp.
Change incrementCounter(Connection& db, std::string_view appUuid, std::string_view key,
                        std::int32_t increment, std::int32_t& count);

}  // namespace devportal::store
