#pragma once
// The trail driver's `book` and `delete-all` commands.

#include <string>
#include <vector>

// Reads flow events (JSON lines) and collector commands on standard input through the day
// book, saving as the collector does; prints alerts and `tampered` as message lines.
int runTrailBook(const std::vector<std::string>& args);
// Removes the trail's folder.
int runTrailDeleteAll(const std::vector<std::string>& args);
