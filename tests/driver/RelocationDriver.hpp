#pragma once
// The relocation driver's commands that live in files of their own.

#include <string>
#include <vector>

int runUninstallCommand(const std::vector<std::string>& args);
int runRetryCommand(const std::vector<std::string>& args);
