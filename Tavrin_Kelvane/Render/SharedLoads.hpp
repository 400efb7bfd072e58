#pragma once
// What the pages of a run load once and keep, loaded before the first picture: the run's
// identity key in its scratch store (the pairing pages pair their demo devices with it,
// which starts OpenSSL) and ICU's data for the dates, times, durations and energy the
// power pages write in the pictures' language. Every picture is then drawn by
// a process that already holds them, and what a picture takes shows from the first ones.

namespace Render {

// Call once the product places are the run's own and the pictures' language is set.
void loadSharedParts();

}  // namespace Render
