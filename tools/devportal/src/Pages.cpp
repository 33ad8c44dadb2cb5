// The portal's pages: the start page and the registration page.
#include "Pages.hpp"

#include <sodium.h>

#include "Log.hpp"
#include "Portal.hpp"
#include "Text.hpp"

namespace devportal {
namespace {

// Builds complete HTML pages as strings and handles the posted registration form. Each public
// function composes the inner markup and passes it to page(), which adds the shared frame and this
// style sheet. page() inserts that markup as it stands, so whatever comes from a request has to go
// through htmlEscape before it gets there. registerAccount runs its checks in a fixed order, stops
// at the first that fails and shows the form again through formAgain; createAccount is reached
// only when all have passed. Nothing is kept between calls: the form key comes in as an argument
// and returns in a hidden field.
constexpr std::string_view kStyle = R"css(
body{font-family:sans-serif;background:#fdf6e3;color:#222;margin:0;padding:2em 1em;line-height:1.5}
main{max-width:34em;margin:auto;background:#fff;border-radius:1em;padding:1.5em 2em;
box-shadow:0 .2em 1em #0002}
h1{color:#b5451b;font-size:1.6em;margin-top:0}
label{display:block;margin-top:1em;font-weight:bold}
input[type=text],input[type=password]{width:100%;box-sizing:border-box;font-size:1.1em;
padding:.4em;border:1px solid #999;border-radius:.4em}
.hint{font-size:.9em;color:#555}
.consent{display:flex;gap:.6em;align-items:flex-start;font-weight:normal}
.consent input{margin-top:.35em}
button{margin-top:1.5em;font-size:1.1em;padding:.5em 1.5em;border:0;border-radius:.5em;
background:#2a7ab0;color:#fff;cursor:pointer}
.error{background:#fde2e1;border-left:.3em solid #c0392b;padding:.6em 1em}
.done{background:#e3f6e3;border-left:.3em solid #27ae60;padding:.6em 1em}
a{color:#2a7ab0}
)css";

// Only the title is escaped here. The content is taken as finished HTML, so escaping it here would
// show its tags as text.
std::string page(std::string_view title, std::string_view content) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>";
  html += htmlEscape(title);
  html += "</title>\n<style>";
  html += kStyle;
  html += "</style>\n</head>\n<body>\n<main>\n";
  html += content;
  html += "</main>\n</body>\n</html>\n";
  return html;
}

// An empty message leaves out the error box, and an empty nick gives a blank input, which is how
// registerPage gets a fresh form. Passwords are not parameters, so a refused form comes back with
// both password fields empty. The length limits in the markup act only in the browser;
// registerAccount decides again with nicknameProblem and passwordProblem.
std::string registerForm(std::string_view formKey, std::string_view nick,
                         std::string_view message) {
  std::string html =
      "<h1>Nový dětský účet</h1>\n"
      "<p>Účet zakládá rodič nebo zákonný zástupce. Dítě se pak ve hře přihlásí "
      "přezdívkou a heslem, které tu zvolíte.</p>\n";
  if (!message.empty()) {
    html += "<p class=\"error\" role=\"alert\">";
    html += htmlEscape(message);
    html += "</p>\n";
  }
  html +=
      "<form method=\"post\" action=\"/register\" accept-charset=\"utf-8\">\n"
      "<input type=\"hidden\" name=\"form\" value=\"";
  html += htmlEscape(formKey);
  html +=
      "\">\n<label for=\"nick\">Přezdívka dítěte</label>\n"
      "<input type=\"text\" id=\"nick\" name=\"nick\" required minlength=\"3\" "
      "maxlength=\"20\" autocomplete=\"off\" value=\"";
  html += htmlEscape(nick);
  html +=
      "\">\n<p class=\"hint\">3 až 20 znaků: písmena, číslice, mezera, tečka, podtržítko "
      "nebo pomlčka. Nepoužívejte prosím skutečné jméno a příjmení dítěte.</p>\n"
      "<label for=\"password\">Heslo</label>\n"
      "<input type=\"password\" id=\"password\" name=\"password\" required minlength=\"6\" "
      "maxlength=\"128\" autocomplete=\"new-password\">\n"
      "<label for=\"password2\">Heslo ještě jednou</label>\n"
      "<input type=\"password\" id=\"password2\" name=\"password2\" required minlength=\"6\" "
      "maxlength=\"128\" autocomplete=\"new-password\">\n"
      "<label class=\"consent\"><input type=\"checkbox\" name=\"consent\" value=\"yes\" "
      "required><span>Jsem rodič nebo zákonný zástupce dítěte a souhlasím se založením "
      "účtu a s tím, že se přezdívka, heslo (jen v nevratně zašifrované podobě) a uložené "
      "hry budou uchovávat na tomto počítači.</span></label>\n"
      "<button type=\"submit\">Založit účet</button>\n</form>\n"
      "<p><a href=\"/\">Zpět na úvod</a></p>\n";
  return html;
}

// The form is rebuilt with the server's own key, not the one that was sent, so even a form refused
// for its key can be filled in and posted again from the answer.
PageAnswer formAgain(int status, std::string_view formKey, std::string_view nick,
                     std::string_view message) {
  return PageAnswer{status, page("Nový dětský účet", registerForm(formKey, nick, message))};
}

}  // namespace

std::string homePage(bool webAvailable) {
  std::string content =
      "<h1>Místní portál hry Pexeso</h1>\n"
      "<p>Tento portál běží jen na tomto počítači a zastupuje služby vysílatele: hra se k němu "
      "přihlašuje a ukládá na něj výsledky.</p>\n"
      "<ul>\n<li><a href=\"/register\">Založit dětský účet</a></li>\n";
  content += webAvailable ? "<li><a href=\"/web/\">Hrát v prohlížeči</a></li>\n"
                          : "<li>Hra v prohlížeči tu zatím není.</li>\n";
  content += "</ul>\n";
  return page("Pexeso – místní portál", content);
}

std::string registerPage(std::string_view formKey) {
  return page("Nový dětský účet", registerForm(formKey, "", ""));
}

PageAnswer registerAccount(std::string_view formBody, std::string_view formKey, Database& db,
                           PasswordHasher& hasher) {
  const auto fields = parseForm(formBody);
  // A missing field reads as an empty string. Browsers send nothing for an unticked checkbox, so a
  // missing consent arrives here as "" and fails the comparison with "yes".
  const auto field = [&](const char* name) -> std::string {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  const std::string sentKey = field("form");
  // The sizes must be compared first, because sodium_memcmp reads formKey.size() bytes from both
  // buffers and would run past a shorter key. Its running time does not depend on where the bytes
  // differ.
  if (sentKey.size() != formKey.size() ||
      sodium_memcmp(sentKey.data(), formKey.data(), formKey.size()) != 0) {
    // This check comes before the other fields are read, so a post without the right key learns
    // nothing about nicknames and gets none shown back.
    return formAgain(403, formKey, "", "Formulář je starý. Načtěte prosím stránku znovu.");
  }
  const std::string nick = field("nick");
  const std::string password = field("password");
  // A nickname that is not UTF-8 is not shown back.
  const std::string shownNick = isValidUtf8(nick) ? nick : std::string();
  if (const auto problem = nicknameProblem(nick))
    return formAgain(400, formKey, shownNick, *problem);
  if (const auto problem = passwordProblem(password)) {
    return formAgain(400, formKey, shownNick, *problem);
  }
  if (password != field("password2")) {
    return formAgain(400, formKey, shownNick, "Hesla se neshodují.");
  }
  if (field("consent") != "yes") {
    return formAgain(400, formKey, shownNick, "Bez souhlasu rodiče účet založit nelze.");
  }
  // The nickname's availability is known only from this call, not from an earlier lookup. Taken
  // and Failed return the form with the nickname kept; Created alone leaves the switch.
  switch (createAccount(db, hasher, nick, password)) {
    case AccountCreation::Taken:
      return formAgain(409, formKey, shownNick,
                       "Tato přezdívka je už obsazená. Zvolte prosím jinou.");
    case AccountCreation::Failed:
      return formAgain(500, formKey, shownNick,
                       "Účet se nepodařilo založit. Zkuste to prosím znovu.");
    case AccountCreation::Created:
      break;
  }
  // The line leaves out the nickname, since it was chosen for a child.
  log::info("register: a new account was made on the registration page");
  std::string content =
      "<h1>Účet je založený</h1>\n<p class=\"done\">Dítě se teď může ve hře "
      "přihlásit přezdívkou <strong>";
  content += htmlEscape(nick);
  content +=
      "</strong> a heslem, které jste zvolili.</p>\n"
      "<p><a href=\"/register\">Založit další účet</a> · <a href=\"/\">Zpět na úvod</a></p>\n";
  return PageAnswer{201, page("Účet je založený", content)};
}

}  // namespace devportal
