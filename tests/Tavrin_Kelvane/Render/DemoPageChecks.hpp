#pragma once
// What the tests of the pages over demonstration folders look at: a group's files in
// the catalogue's order, the demonstration folders left in the product's places, and a
// copy of a picture kept with the tests' renders.

#include "RenderFixture.hpp"

#include "Platform/Paths.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"

#include "TavrinDesign/OffscreenCapture.hpp"

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

namespace demoPageChecks {

// The application's palette of the appearance while it lives, as a run sets it before its
// first view: views that colour their symbols as they are built take it from there.
class RunPalette {
public:
    explicit RunPalette(bool dark) : saved_(QApplication::palette()) {
        QApplication::setPalette(TavrinDesign::paletteOf(dark ? TavrinDesign::Appearance::dark : TavrinDesign::Appearance::light));
    }
    ~RunPalette() { QApplication::setPalette(saved_); }
    RunPalette(const RunPalette&) = delete;
    RunPalette& operator=(const RunPalette&) = delete;

private:
    QPalette saved_;
};

inline std::vector<std::string> filesOf(Render::Builder builder) {
    std::vector<std::string> files;
    for (const Render::Page& page : Render::catalogue())
        if (page.build == builder) files.push_back(page.file);
    return files;
}

// Folders whose name starts with `prefix` in the product's data folder or in $TMPDIR.
inline std::size_t foldersNamed(const std::string& prefix) {
    std::size_t found = 0;
    const char* tmp = std::getenv("TMPDIR");
    for (const std::filesystem::path& folder : {Paths::productData(), std::filesystem::path(tmp && *tmp ? tmp : "/tmp")}) {
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
            if (entry.path().filename().string().starts_with(prefix)) ++found;
    }
    return found;
}

// build/tests/renders/render-PAGE-TONE.png
inline void keep(const RenderFixture& f, const std::string& file, const std::string& page, const std::string& tone) {
    std::error_code ignored;
    std::filesystem::copy_file(f.file(file), rendersFolder().toStdString() + "/render-" + page + "-" + tone + ".png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
}

}  // namespace demoPageChecks
