#pragma once
// The build and version-control folders that listing and searching never enter.

#include <string_view>

// Compared exactly, with the folder's own name.
bool isSkippedFolder(std::string_view name);
