/*
 * Creates a fresh folder on construction and deletes the whole tree on destruction.
 */
#include "Tavrin_Kelvane/Render/DemoFolder.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/ScratchRoot.hpp"


namespace Render {

DemoFolder::DemoFolder(const std::string& prefix)
    : DemoFolder(Paths::productPlacesRoot().value_or(Paths::productData()), prefix) {}

DemoFolder::DemoFolder(const std::filesystem::path& parent, const std::string& prefix) {
    // The parent must exist before a folder can be made in it.
    Files::createDirectories(parent, 0700);
    path_ = freshFolder(parent, prefix);
}

DemoFolder::~DemoFolder() {
    // The error code keeps remove_all from throwing out of the destructor; a failed removal is
    // ignored.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace Render
