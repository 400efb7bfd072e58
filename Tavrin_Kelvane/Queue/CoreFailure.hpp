#pragma once
// What a queue view does when a core call it made fails: it beeps and writes one line
// to standard error; the caller changes nothing.

#include <functional>
#include <string>

// `beep` empty: the desktop's beep.
void reportCoreFailure(const std::string& what, const std::function<void()>& beep = {});
