#include "Tavrin_Kelvane/Render/PopoverKeys.hpp"

#include "Tavrin_Kelvane/Render/RenderRun.hpp"

namespace Render {

void putBackPopoverKeys(RenderRun& run) {
    for (const char* key : {"menuPage", "meterStyle", "appSort"}) {
        const std::optional<DefaultsValue> saved = run.savedPopoverKey(key);
        try {
            if (saved) {
                run.defaults().set(key, *saved);
            } else {
                run.defaults().remove(key);
            }
        } catch (const DefaultsError&) {
            // The run's own copy of the settings: the run's end puts the whole domain back.
        }
    }
}

}  // namespace Render
