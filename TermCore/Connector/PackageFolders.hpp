#pragma once
// The folders of installed packages: a Python virtual environment (the folder holding
// pyvenv.cfg, whole: its bin/activate, its interpreter's links, its site-packages), any
// site-packages or dist-packages folder and any node_modules folder. Their files run when a
// program starts, imports or activates them, and a change there shows in no diff of the
// owner's projects.
//
// The names are compared exactly, as Python and Node look them up on a file system that
// tells letter case apart.

#include <string>

namespace PackageFolders {

// True when the normalised `path` lies in a folder of installed packages (the folder
// itself included), or is a pyvenv.cfg, which makes its folder a virtual environment.
// The virtual environments are found on the disk: the nearest folder holding `path` that
// holds a pyvenv.cfg, at any depth.
bool holds(const std::string& path);

}  // namespace PackageFolders
