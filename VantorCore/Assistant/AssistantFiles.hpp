#pragma once
// Reading and editing the assistants' own JSON files. Only the integration's sources and
// their tests include this header (it brings in the JSON library whole). Their documents
// are read within the bounds of outside JSON (Json/BoundedParse.hpp): one nested deeper
// than 64 levels counts as text that is not JSON.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Integration {

// The file's top-level object; a missing or unreadable file, text that is not JSON or a
// top level that is not an object all read as an empty object.
nlohmann::json readObject(const std::filesystem::path& file);

// True when `file` is a JSON document whose top-level "mcpServers" object has a member
// `name`. The file is read as a stream, never held whole: ~/.claude.json grows large.
bool hasServer(const std::filesystem::path& file, std::string_view name);

// Edits another program's JSON file: `change` gets its top-level object (empty when there
// is no file) and the result replaces the file atomically, pretty printed with sorted keys
// and "/" unescaped, with a final line feed. A link at `file` is followed and its target
// rewritten, the file keeps its mode (a new one is 0600), and the first edit of an existing
// file leaves its former bytes beside it in "<file>.bak-tavvan" (0600, never rewritten).
// A file that cannot be read, is not JSON or holds no object is left as it is. True when
// the file was written.
bool editJSON(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change);

// Why editJSON would leave `file` as it is: it cannot be read, is not JSON or holds no
// object (for a link, named with its target). None when it is missing or holds an object.
std::optional<std::string> uneditable(const std::filesystem::path& file);

// Why editJSON could not write `file`: the folder its bytes go to (a link's target's) or,
// for the first edit of an existing file, the folder its backup goes to takes no new file.
// None when both do.
std::optional<std::string> unwritable(const std::filesystem::path& file);

// Why no file can be made in `folder`, the folders missing on its way made first: the
// nearest of them that is there is not a folder, or this process may not write in it.
// None when one can.
std::optional<std::string> folderRefusal(const std::filesystem::path& folder);

// The text every file edited here is written as.
std::string serialised(const nlohmann::json& object);

}  // namespace Integration
