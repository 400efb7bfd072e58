#include "Tavrin_Kelvane/Render/RenderCommand.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/OffscreenCapture.hpp"
#include "Tavrin_Kelvane/Fans/FanEnvironment.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Render/Catalogue.hpp"
#include "Tavrin_Kelvane/Render/DefaultsRestore.hpp"
#include "Tavrin_Kelvane/Render/OffscreenPlatformNotes.hpp"
#include "Tavrin_Kelvane/Render/RenderRun.hpp"
#include "Tavrin_Kelvane/Render/ScratchRoot.hpp"
#include "Tavrin_Kelvane/Render/SharedLoads.hpp"
#include "Tavrin_Kelvane/Windows/LanguageLocale.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QApplication>
#include <QLocale>
#include <QPixmapCache>

#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <ostream>
#include <sys/prctl.h>
#include <unicode/locid.h>

namespace Render {

namespace {

// The owner's settings document, copied into the run's configuration folder: pages stage
// values in the copy, never in the document a running application and the tool obey.
void copySettings(const std::filesystem::path& from, const std::filesystem::path& folder) {
    Files::createDirectories(folder, 0700);
    if (std::optional<std::string> document = Files::read(from))
        Files::writeAtomically(folder / from.filename(), *document, 0600);
}

// Every product place beneath the root, before anything reads one.
void moveProductPlaces(const ScratchRoot& root) {
    const std::filesystem::path settings = Paths::productConfig() / (std::string(domainName) + ".json");
    Paths::moveProductPlaces(root.path());
    for (const std::filesystem::path& folder :
         {Paths::productData(), Paths::productConfig(), Paths::productCache(), *Paths::productStore()})
        Files::createDirectories(folder, 0700);
    copySettings(settings, Paths::productConfig());
}

void runCatalogue(RenderRun& run, std::ostream& errors, int& missing) {
    for (const Page& page : catalogue()) {
        Outcome outcome = Outcome::notBuilt;
        try {
            outcome = page.build(run, page.file);
        } catch (const std::exception& e) {
            errors << "render: " << page.file << ": " << e.what() << '\n';
            ++missing;
            continue;
        }
        // A page's views are gone once it is drawn: their cached pictures and the heap they
        // used go back to the system, so the run stays at the size of one page.
        QPixmapCache::clear();
        ::malloc_trim(0);
        if (outcome == Outcome::notBuilt) {
            errors << "render: " << page.file << ": not in this build\n";
            ++missing;
        } else if (outcome == Outcome::drawn && !run.wrote(page.file)) {
            ++missing;
        }
    }
}

}  // namespace

int renderScreenshots(int argc, char** argv, const std::string& out, bool dark, std::ostream& errors,
                      RenderSummary* summary) {
    // Not the application: whatever looks for a running copy by name passes this one by.
    ::prctl(PR_SET_NAME, "kelvane-render", 0, 0, 0);
    // The toolkit's pool threads load the pages' models (the power history's, ...): in
    // arenas of their own, what they freed stayed with the process page after page, and
    // the trim below never reached it. In the one heap it goes back after each page.
    ::mallopt(M_ARENA_MAX, 1);
    // A picture's own surfaces (a window's drawing surface, the picture itself) are mapped
    // apart and go back when freed: left to glibc, the threshold grows after the first
    // large free and the next window's surfaces stay in the heap, held beside the picture
    // until the trim after the page.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    std::optional<ScratchRoot> root;
    try {
        root.emplace();
    } catch (const RenderError& e) {
        errors << "render: " << e.what() << '\n';
        return 1;
    }
    moveProductPlaces(*root);
    std::error_code ignored;
    std::filesystem::create_directories(out, ignored);

    // Off screen, in the design system's style and the appearance asked for. Without a
    // runtime folder the toolkit would make one in $TMPDIR and say so: the run's own.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime) {
        const std::filesystem::path folder = root->path() / "runtime";
        Files::createDirectories(folder, 0700);
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    int status = 0;
    {
        // Standard error carries the run's own lines.
        const OffscreenPlatformNotes quiet;
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        TavrinDesign::useControlStyle(app);
        const TavrinDesign::Appearance appearance = dark ? TavrinDesign::Appearance::dark : TavrinDesign::Appearance::light;
        app.setPalette(TavrinDesign::paletteOf(appearance));
        if (Language::current() == AppLanguage::he) app.setLayoutDirection(Qt::RightToLeft);
        // Dates and numbers in the pictures' language, whatever LANG says.
        QLocale::setDefault(languageLocale(Language::current()));
        // Durations and units are formatted by ICU, which reads LANG by itself.
        UErrorCode icuStatus = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(Language::rawValue(Language::current()).data()), icuStatus);
        loadSharedParts();

        Monitor::Options options;
        options.preview = true;
        options.fans = [] { return FanEnvironment::makeController(true); };
        options.sleepBus = "";
        Monitor monitor(std::move(options));

        errors << "render: " << Language::rawValue(Language::current()) << ", "
               << (app.layoutDirection() == Qt::RightToLeft ? "right-to-left" : "left-to-right") << '\n';

        const std::optional<std::string> savedDomain = savedDefaultsDomain(domainName);
        {
            RenderRun run(out, dark, monitor);
            const std::optional<VantorSnapshot>& snapshot = monitor.snapshot();
            monitor.publishTraceForRender(LoadTrace::demo(snapshot ? snapshot->metrics.timestamp : Clock::now(),
                                                          snapshot ? snapshot->assessment.level : LoadLevel::busy));
            int missing = 0;
            runCatalogue(run, errors, missing);
            run.finish();
            restoreDefaultsDomain(savedDomain, domainName);
            if (summary) *summary = RenderSummary{run.waited(), missing};
            if (missing > 0) {
                errors << "render: cannot write " << missing << " pictures into " << out << '\n';
                status = 1;
            }
        }
    }
    return status;
}

}  // namespace Render
