#include "Tavrin_Kelvane/Render/DemoFolder.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/ScratchRoot.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Render {

DemoFolder::DemoFolder(const std::string& prefix) {
    const std::filesystem::path parent = Paths::productPlacesRoot().value_or(Paths::productData());
    Files::createDirectories(parent, 0700);
    const std::string pattern = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw RenderError("cannot make a folder in " + parent.string() + ": " + std::strerror(errno));
    path_ = buffer.data();
}

DemoFolder::~DemoFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace Render
