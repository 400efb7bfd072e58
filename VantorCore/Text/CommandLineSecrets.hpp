#pragma once
// Hides the secrets that command lines often carry before a command line leaves this
// machine's owner: passwords, tokens and keys given as arguments, HTTP credentials and
// the password part of URLs. Applied to every command line an agent is shown.

#include <string>
#include <string_view>

namespace Text {

// What stands in for a hidden value.
inline constexpr std::string_view hiddenSecret = "***";

// `commandLine` (arguments joined by blanks) with every secret value replaced by "***";
// blanks between the arguments are kept as they were. The arguments are told apart at
// ASCII white space, and names are compared without regard to ASCII case:
// - after "--password", "--token", "--api-key" or "--secret" the next argument is
//   hidden; in their "=" forms ("--token=abc") the part after "=" is;
// - for MySQL and MariaDB clients (an argument whose program name, the part after the
//   last "/", begins with "mysql" or "mariadb") every later "-p<value>" keeps "-p" and
//   hides the value; a bare "-p" (a prompt) and other programs' "-p" (psql's port) stay;
// - after an argument ending in "Authorization:" the next one is hidden, or, when that
//   is an authentication scheme ("Basic", "Bearer", "Digest", "Negotiate", "Token"),
//   the one after the scheme; "Authorization:<value>" in one argument hides the value;
// - after an argument "Bearer" (quotes before it ignored) the next one is hidden;
// - in "scheme://user:password@host" the password is hidden: what lies between the
//   first ":" after "://" and the last "@" before the host's end ("/", "?", "#").
std::string withoutSecrets(std::string_view commandLine);

}  // namespace Text
