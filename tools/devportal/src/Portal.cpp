// The fourteen REST operations of the six services.
#include "Portal.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

#include "Deployment.hpp"
#include "Log.hpp"
#include "Store.hpp"

namespace devportal {
namespace {

using ordered_json = nlohmann::ordered_json;

// Carries out the portal's REST operations: run() finds the handler in kOperations, and the
// handler turns the request's JSON into an Answer. Handlers read their arguments through Fields
// and check ok() once afterwards, before acting on them. Those that need storage lease a
// connection, open a Transaction and look the token up inside it. A malformed request or a storage
// failure sets an HTTP error status, while a refusal by the portal's own rules goes out as an
// ordinary record whose status says so. Accounts, tokens, slots and counters live in the database;
// the throttle's failure records are the state that login calls share in memory.
constexpr std::size_t kMaxCounterKeyBytes = 128;
constexpr std::int32_t kMaxCreditPerScore = 100;

// Uses the wall clock because these times are stored with tokens and compared in later requests,
// possibly after a restart, where a steady clock's values would mean nothing.
std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Answer badRequest(std::string problem) {
  Answer answer;
  answer.httpStatus = 400;
  answer.problem = std::move(problem);
  return answer;
}

Answer storageError() {
  Answer answer;
  answer.httpStatus = 500;
  answer.problem = "storage error";
  answer.note = "storage error";
  return answer;
}

// Leaves httpStatus at the default of Answer. The note is held apart from the record, so it can
// give a reason that the client's record does not contain.
Answer ok(ordered_json record, std::string note = {}) {
  Answer answer;
  answer.record = std::move(record);
  answer.note = std::move(note);
  return answer;
}

ordered_json statusRecord(std::string_view status) {
  ordered_json record;
  record["status"] = status;
  return record;
}

// A refusal is still built by ok(): the client has to look at the record's status, not at the HTTP
// status, to notice it.
Answer refused(std::string note) { return ok(statusRecord("ERROR"), std::move(note)); }

// Adds as unsigned because signed overflow is undefined behaviour in C++. The sum wraps instead:
// 2147483647 + 1 gives -2147483648.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// The live token named by a request, read inside the caller's transaction; no token when the
// text is empty, unknown or expired.
struct Session {
  // An empty token means two different things depending on storageFailed, so callers must test
  // that flag before they call a token dead.
  std::optional<store::Token> token;
  bool storageFailed = false;
};

// An empty text returns without a query and counts as a dead token, not as a failure. Others are
// looked up by tokenDigest, the same function createToken applies before storing, so both sides
// have to change together.
Session openSession(Connection& db, std::string_view token) {
  Session session;
  if (token.empty()) return session;
  session.storageFailed = !store::liveToken(db, tokenDigest(token), nowMs(), session.token);
  return session;
}

// What an operation for a signed-in account answers a session that cannot serve it (storage
// failed, the token is dead, nobody signed in under it); none when it can.
std::optional<Answer> refuseUnlessSignedIn(bool transactionBegun, const Session& session) {
  // The order matters: when storage fails the token is empty too, and testing it first would
  // report a dead token instead of a storage error. An accountId of 0 marks a live token under
  // which nobody has signed in.
  if (!transactionBegun || session.storageFailed) return storageError();
  if (!session.token) return refused("dead token");
  if (session.token->accountId == 0) return refused("nobody signed in");
  return std::nullopt;
}

}  // namespace

// Brings UUIDs to one form so that they can be compared as plain strings: "{AB-1}" becomes "ab-1".
// One brace is removed at each end independently, and the emptiness is tested again for the second
// because "{" alone is already empty by then. The text is not checked for being a UUID.
std::string normalizedUuid(std::string_view uuid) {
  if (!uuid.empty() && uuid.front() == '{') uuid.remove_prefix(1);
  if (!uuid.empty() && uuid.back() == '}') uuid.remove_suffix(1);
  std::string out(uuid);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

AccountCreation createAccount(Database& db, PasswordHasher& hasher, std::string_view nick,
                              std::string_view password) {
  // Hashing comes before the lease, so that this deliberately slow step holds neither a connection
  // nor a write transaction.
  const auto hash = hasher.hash(password);
  if (!hash) {
    log::error("accounts: cannot hash a password (out of memory)");
    return AccountCreation::Failed;
  }
  auto connection = db.lease();
  if (!connection) return AccountCreation::Failed;
  Transaction tx(*connection, Transaction::Kind::Write);
  if (!tx.begun()) return AccountCreation::Failed;
  // The store decides in the same transaction whether the nickname is free. Any result other than
  // Failed and Done is reported as Taken, so a new value of store::Change would need its own case
  // here.
  const store::Change change = store::createAccount(*connection, nick, *hash, nowMs());
  if (change == store::Change::Failed || !tx.commit()) return AccountCreation::Failed;
  return change == store::Change::Done ? AccountCreation::Created : AccountCreation::Taken;
}

// The single list of what the portal offers: run(), knownService() and knownOperation() all search
// it. A new handler is unreachable until it has a row here, and the names must match the request
// exactly, including letter case.
const Portal::Operation Portal::kOperations[] = {
    {"Token", "createToken", &Portal::createToken},
    {"Token", "getStatus", &Portal::getStatus},
    {"Token", "killToken", &Portal::killToken},
    {"Token", "login", &Portal::login},
    {"AppState", "getAppStates", &Portal::getAppStates},
    {"AppState", "saveAppState", &Portal::saveAppState},
    {"AppState", "loadAppState", &Portal::loadAppState},
    {"AppState", "removeAppState", &Portal::removeAppState},
    {"Ranking", "getRanking", &Portal::getRanking},
    {"Ranking", "saveRank", &Portal::saveRank},
    {"Metric", "getCounter", &Portal::getCounter},
    {"Metric", "incrementCounter", &Portal::incrementCounter},
    {"ServerStatus", "getServerStatus", &Portal::getServerStatus},
    {"AppConfig", "getAppConfig", &Portal::getAppConfig},
};

// The throttle is built from this->settings because the parameter of the same name has been moved
// from by then. Members are initialised in the order of their declaration, so settings has to be
// declared before throttle.
Portal::Portal(Database& db, PasswordHasher& hasher, PortalSettings settings)
    : db(db), hasher(hasher), settings(std::move(settings)), throttle(this->settings.loginDelayMs) {
  // The configured UUIDs are normalised once here; createToken normalises the requested one, so
  // its lookup can compare strings directly.
  for (std::string& uuid : this->settings.appUuids) uuid = normalizedUuid(uuid);
}

bool Portal::knownService(std::string_view service) {
  return std::any_of(std::begin(kOperations), std::end(kOperations),
                     [&](const Operation& op) { return op.service == service; });
}

bool Portal::knownOperation(std::string_view service, std::string_view operation) {
  return std::any_of(std::begin(kOperations), std::end(kOperations), [&](const Operation& op) {
    return op.service == service && op.name == operation;
  });
}

// The first row matching both names handles the request. A known operation name under the wrong
// service finds no row and ends in the same bad request as an unknown name.
Answer Portal::run(std::string_view service, const Request& request) {
  for (const Operation& op : kOperations) {
    if (op.service == service && op.name == request.operation) {
      return (this->*op.handler)(request.data);
    }
  }
  // The name goes back to the client, cut short: it is the client's own text.
  return badRequest("the service " + std::string(service) + " has no operation \"" +
                    request.operation.substr(0, 64) + "\"");
}

// --- Token -------------------------------------------------------------------------------

Answer Portal::createToken(const nlohmann::json& data) {
  // The three booleans are read without keeping their values, only so that a fault in them shows
  // up in ok().
  Fields fields(data);
  const std::string appUuid = normalizedUuid(fields.text("appUuid"));
  fields.boolean("posterEnabled");
  fields.boolean("closeButtonEnabled");
  fields.boolean("controllerEnabled");
  if (!fields.ok()) return badRequest(fields.problem());

  ordered_json record;
  // Set to an empty object explicitly, so that the answer for an unknown application still has
  // flashvars, just without a token in it.
  record["flashvars"] = ordered_json::object();
  if (std::find(settings.appUuids.begin(), settings.appUuids.end(), appUuid) ==
      settings.appUuids.end()) {
    return ok(std::move(record), "unknown application");
  }
  // The plain token exists only here and in the answer; the database gets its digest. The token
  // therefore cannot be read back later and the client has to keep it.
  const std::string token = randomToken();
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  const std::int64_t now = nowMs();
  // One value of now serves the purge, the creation time and the expiry, so the stored lifetime is
  // exactly tokenLifeMs. Purging here ties the clean-up of tokens to the making of new ones. The
  // token is put into the record only after the commit, so a client never receives one that was
  // not stored.
  if (!tx.begun() || !store::purgeTokens(*connection, now) ||
      !store::insertToken(*connection, tokenDigest(token), appUuid, randomSessionTicket(), now,
                          now + settings.tokenLifeMs) ||
      !tx.commit()) {
    return storageError();
  }
  record["flashvars"]["token"] = token;
  record["flashvars"]["sessionCreated"] = "true";
  return ok(std::move(record), "token " + log::token(token));
}

// A dead token is a normal result here, not a refusal: unknown, expired and empty tokens all
// answer "dead". Nobody needs to be signed in.
Answer Portal::getStatus(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  if (!tx.begun() || session.storageFailed || !tx.commit()) return storageError();
  ordered_json record;
  record["tokenStatus"] = session.token ? "alive" : "dead";
  return ok(std::move(record));
}

// An empty token skips the database and answers "noaction", the same as a token that endToken did
// not end. Repeating the call is therefore no error for the client.
Answer Portal::killToken(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  bool ended = false;
  if (!token.empty()) {
    auto connection = db.lease();
    if (!connection) return storageError();
    Transaction tx(*connection, Transaction::Kind::Write);
    if (!tx.begun() || !store::endToken(*connection, tokenDigest(token), nowMs(), ended) ||
        !tx.commit()) {
      return storageError();
    }
  }
  ordered_json record;
  record["tokenStatus"] = ended ? "killed" : "noaction";
  return ok(std::move(record));
}

// Every refusal answers "fail": the client takes any other text, "ERROR" included, for a
// successful sign-in.
Answer Portal::login(const nlohmann::json& data) {
  // The work runs in stages: wait for the throttle, read the token and account, check the password
  // with no connection held, then read the token again and sign in. The notes tell the refusals
  // apart, while the client's record is the same for each of them.
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::string nick = fields.text("login");
  const std::string password = fields.text("password");
  if (!fields.ok()) return badRequest(fields.problem());
  ordered_json failed = statusRecord("fail");
  if (nick.empty() || password.empty()) return ok(failed, "login without nickname or password");
  // This can block the calling thread, so it comes before any lease. With a loginDelayMs of 500,
  // four failures in a row give 500 << 1, so the next attempt waits until 1000 ms after the last
  // failure. False also comes back when the server is stopping.
  if (!throttle.awaitTurn(nick)) return ok(failed, "login refused while another attempt waits");

  std::optional<store::Token> live;
  std::optional<store::Account> account;
  {
    // The block ends the transaction and gives up the connection before the password check, which
    // is slow by design and would otherwise keep other requests from the connection.
    auto connection = db.lease();
    if (!connection) return storageError();
    Transaction tx(*connection, Transaction::Kind::Read);
    Session session = openSession(*connection, token);
    if (!tx.begun() || session.storageFailed || !store::findAccount(*connection, nick, account) ||
        !tx.commit()) {
      return storageError();
    }
    live = std::move(session.token);
  }
  // A dead token is answered before the password is looked at and does not count as a failure, so
  // an expired session does not slow down the next sign-in.
  if (!live) return ok(failed, "login under a dead token");
  if (!account) {
    // An unknown nickname still goes through the hasher and is recorded as a failure, so guesses
    // at names without an account are delayed like wrong passwords.
    hasher.verifyWithoutAccount(password);
    throttle.recordFailure(nick);
    return ok(failed, "login failed: no such account");
  }
  if (!hasher.verify(account->passwordHash, password)) {
    throttle.recordFailure(nick);
    return ok(failed, "login failed: wrong password for account #" + std::to_string(account->id));
  }
  // The password was right, so the failures are cleared even if the token turns out to have ended
  // in the steps below.
  throttle.recordSuccess(nick);
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  // The token may have ended while the password was checked.
  Session again = openSession(*connection, token);
  if (!tx.begun() || again.storageFailed) return storageError();
  if (!again.token) return ok(failed, "login under a token that ended meanwhile");
  // The sign-in is stored on the token, not in the portal: later requests find the account through
  // the token's accountId.
  if (!store::signIn(*connection, tokenDigest(token), account->id) || !tx.commit()) {
    return storageError();
  }
  return ok(statusRecord("OK"), "account #" + std::to_string(account->id) + " signed in");
}

// --- AppState ----------------------------------------------------------------------------

Answer Portal::getAppStates(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  // The refusal is built before any slot is read, so session.token can be dereferenced freely
  // below this line.
  if (auto refusal = refuseUnlessSignedIn(tx.begun(), session)) return std::move(*refusal);
  std::vector<store::Slot> slots;
  if (!store::listSlots(*connection, session.token->accountId, session.token->appUuid, slots) ||
      !tx.commit()) {
    return storageError();
  }
  ordered_json record = statusRecord("OK");
  // Made an array explicitly, so that an account without slots answers an empty list instead of
  // null.
  record["slots"] = ordered_json::array();
  for (const store::Slot& slot : slots) {
    ordered_json item;
    item["slotNumber"] = slot.number;
    item["metadata"] = slot.metadata;
    record["slots"].push_back(std::move(item));
  }
  return ok(std::move(record));
}

// The whole list is checked before a connection is leased. One faulty entry refuses the request,
// and no part of it is saved.
Answer Portal::saveAppState(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::int32_t slot = fields.int32("slotNumber");
  const std::string metadata = fields.text("metaData");
  const nlohmann::json* list = fields.array("data");
  if (!fields.ok()) return badRequest(fields.problem());
  std::vector<store::StateItem> items;
  // The list pointer is used only after fields.ok() has passed, and the index is needed for the
  // path in the error text.
  for (std::size_t i = 0; i < list->size(); ++i) {
    const auto& entry = (*list)[i];
    const std::string where = "bodies[0].data[0].data[" + std::to_string(i) + "]";
    if (!entry.is_object()) return badRequest(where + " must be an object with name and state");
    Fields item(entry);
    store::StateItem state{item.text("name"), item.text("state")};
    // Only the part of the item's problem from its last dot on is kept, and the entry's own path
    // goes before it. A fault in the name of the third entry is thus reported under
    // bodies[0].data[0].data[2].
    if (!item.ok()) return badRequest(where + item.problem().substr(item.problem().rfind('.')));
    items.push_back(std::move(state));
  }

  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  // The token is read in the same write transaction that saves the slot, so the check and the
  // change belong together.
  const Session session = openSession(*connection, token);
  if (auto refusal = refuseUnlessSignedIn(tx.begun(), session)) return std::move(*refusal);
  const store::Change change =
      store::saveSlot(*connection, session.token->accountId, session.token->appUuid, slot, metadata,
                      items, settings.maxSlots, nowMs());
  if (change == store::Change::Failed) return storageError();
  // Returns without a commit, since a refused save has nothing to keep. The limit is passed to
  // saveSlot instead of being tested here, so the decision is made inside the transaction.
  if (change == store::Change::Refused) {
    return refused("all " + std::to_string(settings.maxSlots) + " slots are in use");
  }
  if (!tx.commit()) return storageError();
  return ok(statusRecord("OK"), "slot " + std::to_string(slot) + " saved");
}

Answer Portal::loadAppState(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::int32_t slot = fields.int32("slotNumber");
  const std::string name = fields.text("resourceName");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  if (auto refusal = refuseUnlessSignedIn(tx.begun(), session)) return std::move(*refusal);
  std::optional<std::string> state;
  if (!store::loadState(*connection, session.token->accountId, session.token->appUuid, slot, name,
                        state) ||
      !tx.commit()) {
    return storageError();
  }
  // A slot or name that does not exist leaves state empty and is refused; an existing but empty
  // state is still a success.
  if (!state) return refused("no such state");
  ordered_json record = statusRecord("OK");
  // The state goes out in Base64, although saveAppState hands the received text to the store as it
  // stands. The client has to decode what it loads but not encode what it saves.
  record["state"] = base64Encode(*state);
  return ok(std::move(record));
}

Answer Portal::removeAppState(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::int32_t slot = fields.int32("slotNumber");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  const Session session = openSession(*connection, token);
  if (auto refusal = refuseUnlessSignedIn(tx.begun(), session)) return std::move(*refusal);
  bool removed = false;
  if (!store::removeSlot(*connection, session.token->accountId, session.token->appUuid, slot,
                         removed) ||
      !tx.commit()) {
    return storageError();
  }
  // Removing a slot that is not there is refused, unlike killToken, where having nothing to end is
  // a normal answer.
  return removed ? ok(statusRecord("OK")) : refused("no such slot");
}

// --- Ranking -----------------------------------------------------------------------------

Answer Portal::getRanking(const nlohmann::json& data) {
  // The answer holds only the status and no ranking entries. A live token is enough; nobody has to
  // be signed in.
  Fields fields(data);
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  if (!tx.begun() || session.storageFailed || !tx.commit()) return storageError();
  return session.token ? ok(statusRecord("OK")) : refused("dead token");
}

// The credit: one for every ten points of the score, at most kMaxCreditPerScore, none for a
// score of 0 or less.
Answer Portal::saveRank(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::int32_t slot = fields.int32("slotNumber");
  const std::int32_t score = fields.int32("score");
  // Time, finished, answer and level are read only so that their faults count in ok(). They are
  // neither stored nor used for the credit.
  fields.int32("time");
  fields.boolean("finished");
  fields.text("answer");
  fields.int32("level");
  if (!fields.ok()) return badRequest(fields.problem());
  // The integer division drops the remainder: 57 gives 5 and 9 gives 0, while 1234 gives 123 and
  // is cut to 100. The credit is worked out here from the score, never taken from the client.
  const std::int32_t credit = score <= 0 ? 0 : std::min(score / 10, kMaxCreditPerScore);

  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  const Session session = openSession(*connection, token);
  if (auto refusal = refuseUnlessSignedIn(tx.begun(), session)) return std::move(*refusal);
  const store::Change change = store::saveRank(
      *connection, session.token->accountId, session.token->appUuid, slot, score, credit, nowMs());
  if (change == store::Change::Failed) return storageError();
  if (change == store::Change::Refused) return refused("too many rank slots");
  if (!tx.commit()) return storageError();
  ordered_json record = statusRecord("OK");
  record["credit"] = credit;
  return ok(std::move(record));
}

// --- Metric ------------------------------------------------------------------------------

Answer Portal::getCounter(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  const std::string key = fields.text("key");
  if (!fields.ok()) return badRequest(fields.problem());
  // The limit counts bytes, not characters, and incrementCounter applies the same one, so a key
  // that can be incremented can also be read.
  if (key.empty() || key.size() > kMaxCounterKeyBytes) return refused("bad counter key");
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  if (!tx.begun() || session.storageFailed) return storageError();
  if (!session.token) return refused("dead token");
  std::int32_t count = 0;
  // Counters are looked up by application and key, without the account. All players of one
  // application share them, which is why a token with nobody signed in is accepted.
  if (!store::readCounter(*connection, session.token->appUuid, key, count) || !tx.commit()) {
    return storageError();
  }
  ordered_json record = statusRecord("OK");
  record["key"] = key;
  record["count"] = count;
  return ok(std::move(record));
}

// The request is signed with (signing constant XOR the token's session ticket) + increment, in
// 32-bit arithmetic that wraps. The expected value never goes to the log.
Answer Portal::incrementCounter(const nlohmann::json& data) {
  Fields fields(data);
  const std::string key = fields.text("key");
  const std::int32_t increment = fields.int32("increment");
  const std::int32_t signature = fields.int32("signature");
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  // Adds a code to the status so that the client can tell refusals apart. The answers for
  // malformed requests and failed storage do not use it.
  const auto answer = [](std::string_view status, std::string_view code) {
    ordered_json record = statusRecord(status);
    record["code"] = code;
    return record;
  };
  if (key.empty() || key.size() > kMaxCounterKeyBytes) {
    return ok(answer("ERROR", "BAD_KEY"), "bad counter key");
  }
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Write);
  const Session session = openSession(*connection, token);
  if (!tx.begun() || session.storageFailed) return storageError();
  if (!session.token) return ok(answer("ERROR", "DEAD_TOKEN"), "dead token");
  // The client gets the ticket from getAppConfig. With a signing constant of 12, a ticket of 10
  // and an increment of 5, 12 ^ 10 is 6 and the expected signature is 11. As the increment is part
  // of the sum, a signature made for one amount does not fit another. The counter is touched only
  // after this comparison.
  const std::int32_t expected =
      wrappingAdd(settings.signingConstant ^ session.token->sessionTicket, increment);
  if (signature != expected) return ok(answer("ERROR", "BAD_SIGNATURE"), "wrong signature");
  std::int32_t count = 0;
  const store::Change change =
      store::incrementCounter(*connection, session.token->appUuid, key, increment, count);
  if (change == store::Change::Failed) return storageError();
  if (change == store::Change::Refused) {
    return ok(answer("ERROR", "TOO_MANY_COUNTERS"), "too many counters");
  }
  if (!tx.commit()) return storageError();
  return ok(answer("OK", "INCREMENTED"));
}

// --- ServerStatus and AppConfig ----------------------------------------------------------

// The server's status needs no live token: it answers whether the server is there at all.
Answer Portal::getServerStatus(const nlohmann::json& data) {
  Fields fields(data);
  // Read only for its faults: the token is not looked up, and the database is not used at all.
  fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  ordered_json record = statusRecord("OK");
  record["now"] = nowMs();
  return ok(std::move(record));
}

// Works for any live token. Before sign-in the client already gets its settings, with an empty
// player in them; after it, the same call fills in the account.
Answer Portal::getAppConfig(const nlohmann::json& data) {
  Fields fields(data);
  const std::string token = fields.text("token");
  if (!fields.ok()) return badRequest(fields.problem());
  auto connection = db.lease();
  if (!connection) return storageError();
  Transaction tx(*connection, Transaction::Kind::Read);
  const Session session = openSession(*connection, token);
  if (!tx.begun() || session.storageFailed) return storageError();
  if (!session.token) return refused("dead token");
  std::optional<store::Account> account;
  // The account is searched for only when the token has one. A token without an account skips the
  // query and leaves account empty, which is not an error.
  if ((session.token->accountId != 0 &&
       !store::findAccount(*connection, session.token->accountId, account)) ||
      !tx.commit()) {
    return storageError();
  }

  ordered_json record = statusRecord("OK");
  record["integrativeContainer"]["urnServiceUrl"] = settings.publicUrl + "/rest";
  record["flashvars"]["token"] = token;
  // This ticket is what the client needs to sign its calls to incrementCounter.
  record["flashvars"]["sessionTicket"] = session.token->sessionTicket;
  record["velt"]["appUrnPath"] = settings.publicUrl + "/web/";
  auto& application = record["application"];
  application["name"] = kApplicationName;
  application["version"] = kApplicationVersion;
  application["saveStateEnabled"] = true;
  application["saveScoreEnabled"] = true;
  application["saveStateMaxSlots"] = settings.maxSlots;
  // Adding a key to an ordered_json may move the values already in it, so the application
  // reference must not be used after this line.
  auto& player = record["player"];
  player["nick"] = account ? account->nick : "";
  player["gender"] = account ? account->gender : "";
  // Sent as the text "true" or "false", unlike the real booleans in application; sessionCreated in
  // createToken is text as well.
  player["logged"] = account ? "true" : "false";
  player["id"] = account ? static_cast<std::int32_t>(account->id) : 0;
  return ok(std::move(record));
}

}  // namespace devportal
