#pragma once
// The trail driver's `asn-table-make TSV OUT`: an owner table file from tab-separated ranges.

#include <string>
#include <vector>

int runAsnTableMake(const std::vector<std::string>& args);
