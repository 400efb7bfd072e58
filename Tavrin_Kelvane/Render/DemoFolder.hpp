#pragma once
// A folder of demonstration files for a group of pages: made fresh, 0700, under a name no
// other process can guess, inside the run's own root (outside a run, inside the product's
// data folder), and removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace Render {

class DemoFolder {
public:
    // PREFIX followed by random letters. Throws RenderError when it cannot be made.
    explicit DemoFolder(const std::string& prefix);
    // The same in `parent`.
    DemoFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~DemoFolder();
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace Render
