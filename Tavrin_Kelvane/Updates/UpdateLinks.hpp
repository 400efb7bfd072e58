#pragma once
// What the updates view's buttons open. Links come from feeds, and the desktop's opener
// runs any scheme's handler: only https addresses are opened. An application is started by
// its desktop entry's Exec (field codes dropped), detached and without a shell.

#include <optional>
#include <string>
#include <vector>

namespace UpdateLinks {

// The address when it is https with a host; none otherwise.
std::optional<std::string> httpsOnly(const std::optional<std::string>& link);
// Opens the address with the desktop's opener; false when it is not https.
bool open(const std::optional<std::string>& link);

// The Exec words without their field codes ("%f", "%U", … dropped, "%%" kept as "%").
std::vector<std::string> command(const std::string& exec);
// The command of the first desktop entry in `folders` whose program lies inside `appPath`
// or that lies inside it itself; none when no entry starts it.
std::optional<std::vector<std::string>> commandFor(const std::string& appPath, const std::vector<std::string>& folders);
// Starts the application at `appPath`; false when no entry starts it or it did not start.
bool startApp(const std::string& appPath);

}  // namespace UpdateLinks
