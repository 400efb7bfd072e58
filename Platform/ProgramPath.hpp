#pragma once
// Where an outside program is: the programs that Linux keeps in no fixed place are
// looked up on PATH, so a compatible one can be installed and tests can put a fake first.

#include <string>

namespace ProgramPath {

// The first executable regular file called `program` in the absolute folders of
// `searchPath` (a PATH value); empty when there is none.
std::string find(const std::string& program, const char* searchPath);

// The same on this process's PATH.
std::string find(const std::string& program);

}  // namespace ProgramPath
