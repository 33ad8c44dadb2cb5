// devportal: the command line (make-cert, serve, add-user, reset).
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Certificates.hpp"
#include "Crypto.hpp"
#include "Database.hpp"
#include "Deployment.hpp"
#include "Portal.hpp"
#include "Server.hpp"
#include "Text.hpp"

namespace {

// Turns the command line into one of four commands, each handled by a function that receives the
// arguments after the command name and returns the process's exit status. A malformed command line
// goes through usage and gives 2, a failed command gives 1, and serve passes on what
// devportal::serve returns. main calls initCrypto before dispatching, since add-user may draw a
// random password from libsodium. Problems go to standard error, which leaves standard output to
// results such as that password.
constexpr const char* kUsage =
    "usage:\n"
    "  devportal make-cert DIR\n"
    "      make a local CA (DIR/ca.pem, for clients) and a certificate for 127.0.0.1, ::1 and\n"
    "      localhost (DIR/server.pem, DIR/server-key.pem)\n"
    "  devportal serve --db FILE --cert DIR [--port N] [--bind ADDR] [--app-uuid UUID]...\n"
    "                  [--token-life SECONDS] [--login-delay-ms N] [--threads N] [--web DIR]\n"
    "                  [--signing-constant N] [--quiet]\n"
    "      serve over HTTPS (127.0.0.1 unless --bind says otherwise); --port 0 (the default)\n"
    "      picks a free port; the first line printed is \"listening on https://HOST:PORT\"\n"
    "  devportal add-user --db FILE NICK [PASSWORD | -]\n"
    "      add an account; with '-' the password is read from standard input, without one a\n"
    "      random password is made and printed\n"
    "  devportal reset --db FILE\n"
    "      remove all accounts, tokens, saved states, ranks and counters\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "devportal: " << problem << "\n";
  std::cerr << kUsage;
  return 2;
}

// Accepts a decimal number that fills the whole text and lies within low and high, both included;
// out is left untouched on failure. The copy supplies the terminating NUL that strtoll needs and a
// string_view may lack. Empty text needs its own test, because strtoll would return 0 with end
// already at the NUL. errno is cleared first so that a value beyond long long shows up as ERANGE.
bool parseInt(std::string_view text, long long low, long long high, long long& out) {
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0' || errno != 0 || value < low || value > high) return false;
  out = value;
  return true;
}

int makeCert(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("make-cert takes one folder");
  std::string error;
  if (!devportal::makeCertificates(args[0], error)) {
    std::cerr << "devportal: " << error << "\n";
    return 1;
  }
  std::cout << "made " << args[0] << "/" << devportal::kCaFile << " (trust this one), "
            << devportal::kServerCertFile << " and " << devportal::kServerKeyFile << "\n";
  return 0;
}

int serveCommand(const std::vector<std::string>& args) {
  devportal::ServeOptions options;
  options.signingConstant = devportal::kDefaultSigningConstant;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // The one option without a value, so it has to be handled before the code below consumes the
    // next argument.
    if (flag == "--quiet") {
      options.quiet = true;
      continue;
    }
    if (i + 1 >= args.size()) return usage(flag + " needs a value");
    // The next argument is taken as the value whatever it looks like: "--db --quiet" names a file
    // called --quiet.
    const std::string& value = args[++i];
    long long number = 0;
    if (flag == "--db") {
      options.dbPath = value;
    } else if (flag == "--cert") {
      options.certDir = value;
    } else if (flag == "--bind") {
      options.bind = value;
    } else if (flag == "--web") {
      options.webDir = value;
    } else if (flag == "--port") {
      if (!parseInt(value, 0, 65535, number)) return usage("--port takes 0 to 65535");
      options.port = static_cast<int>(number);
    } else if (flag == "--app-uuid") {
      // Repeated --app-uuid options add up, while for the other options that take a value the last
      // one given wins.
      options.appUuids.push_back(value);
    } else if (flag == "--token-life") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // Written as !(seconds > 0) so that "nan", which strtod accepts, is refused too: every
      // comparison with NaN is false. The upper limit of 365 days also stops "inf".
      if (value.empty() || *end != '\0' || !(seconds > 0) || seconds > 365.0 * 24 * 3600) {
        return usage("--token-life takes seconds above 0 (a fraction is fine)");
      }
      options.tokenLifeSeconds = seconds;
    } else if (flag == "--login-delay-ms") {
      if (!parseInt(value, 0, 8000, number)) return usage("--login-delay-ms takes 0 to 8000");
      options.loginDelayMs = number;
    } else if (flag == "--threads") {
      if (!parseInt(value, 2, 1024, number)) return usage("--threads takes 2 to 1024");
      options.threads = static_cast<int>(number);
    } else if (flag == "--signing-constant") {
      if (!parseInt(value, INT32_MIN, INT32_MAX, number)) {
        return usage("--signing-constant takes a 32-bit signed number");
      }
      options.signingConstant = static_cast<std::int32_t>(number);
    } else {
      return usage("unknown option " + flag);
    }
  }
  if (options.dbPath.empty() || options.certDir.empty())
    return usage("serve needs --db and --cert");
  // The default applies when no --app-uuid was given; naming one replaces the default instead of
  // adding to it.
  if (options.appUuids.empty()) options.appUuids.emplace_back(devportal::kDefaultAppUuid);
  return devportal::serve(options);
}

std::string generatedPassword() {
  // Easy to type for a child: lower-case letters and digits without look-alikes.
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
  std::string password;
  // sizeof counts the terminating NUL, so 1 is subtracted to leave the 31 usable characters.
  // randombytes_uniform picks among them without modulo bias. Eight characters also satisfy the
  // minimum that passwordProblem checks in addUser.
  for (int i = 0; i < 8; ++i) password += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return password;
}

int addUser(const std::vector<std::string>& args) {
  std::string dbPath;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --db may stand before, between or after the other arguments. As the last argument it has no
    // value and falls into rest, where the missing path or the count check below leads to the
    // usage text.
    if (args[i] == "--db" && i + 1 < args.size()) {
      dbPath = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (dbPath.empty() || rest.empty() || rest.size() > 2) {
    return usage("add-user needs --db FILE and a nickname");
  }
  const std::string& nick = rest[0];
  if (!devportal::isAcceptableStoredNickname(nick)) {
    std::cerr << "devportal: a nickname is 1 to 64 characters of UTF-8 without control "
                 "characters\n";
    return 1;
  }
  std::string password;
  bool generated = false;
  if (rest.size() == 1) {
    password = generatedPassword();
    generated = true;
  } else if (rest[1] == "-") {
    // getline fails when the input ends before a single character. An empty line does succeed, and
    // is then refused by passwordProblem as too short.
    if (!std::getline(std::cin, password)) return usage("no password on standard input");
    // Input with CRLF line ends leaves a '\r' that would otherwise become part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else {
    password = rest[1];
  }
  // Applies to generated passwords as well. The Czech sentence in problem is not printed; the
  // English message takes its limits from the shared constants.
  if (const auto problem = devportal::passwordProblem(password)) {
    std::cerr << "devportal: the password is refused: at least " << devportal::kPasswordMinChars
              << " and at most " << devportal::kPasswordMaxChars << " characters of UTF-8\n";
    return 1;
  }
  devportal::PasswordHasher hasher(1);  // forks: before the database is open
  std::string error;
  auto db = devportal::Database::open(dbPath, error);
  if (!db) {
    std::cerr << "devportal: " << dbPath << ": " << error << "\n";
    return 1;
  }
  switch (devportal::createAccount(*db, hasher, nick, password)) {
    case devportal::AccountCreation::Taken:
      std::cerr << "devportal: the nickname is taken\n";
      return 1;
    case devportal::AccountCreation::Failed:
      std::cerr << "devportal: the account could not be stored\n";
      return 1;
    case devportal::AccountCreation::Created:
      break;
  }
  // Printed after the account is stored, so a failed run does not show a password that belongs to
  // no account. Nothing else goes to standard output, which lets a script capture it.
  if (generated) std::cout << password << "\n";
  return 0;
}

int reset(const std::vector<std::string>& args) {
  // Unlike in add-user, the position is fixed: exactly "--db" followed by the file.
  if (args.size() != 2 || args[0] != "--db") return usage("reset needs --db FILE");
  std::string error;
  auto db = devportal::Database::open(args[1], error);
  if (!db || !db->reset(error)) {
    std::cerr << "devportal: " << args[1] << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("");
  const std::string command = argv[1];
  // The check of argc above guarantees that argv + 2 is not past argv + argc; with a bare command
  // both are equal and args is empty.
  const std::vector<std::string> args(argv + 2, argv + argc);
  // Answered before initCrypto, so the help text can be had even where libsodium does not start.
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (!devportal::initCrypto()) {
    std::cerr << "devportal: libsodium cannot start\n";
    return 1;
  }
  if (command == "make-cert") return makeCert(args);
  if (command == "serve") return serveCommand(args);
  if (command == "add-user") return addUser(args);
  if (command == "reset") return reset(args);
  return usage("unknown command " + command);
}
