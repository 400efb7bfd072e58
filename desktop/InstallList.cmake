# Run by `cmake --install` after everything else has gone into the prefix: the list of every
# file the install wrote (the link and the desktop's entry outside the release folder
# among them, the list itself last), kept in the release folder so that the copy can be
# removed without the build folder. Each copy keeps its own list: a root install under
# /opt and a user's under ~/.local/opt from the same build folder never share one. The
# paths are those the copy has once installed: DESTDIR, when set, is left out.

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
set(stage "$ENV{DESTDIR}")
set(kept "${prefix}/share/tavrin-kelvane/installed-files")

set(listed "")
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  string(LENGTH "${stage}" staged)
  if(staged GREATER 0)
    string(SUBSTRING "${file}" 0 ${staged} head)
    if(head STREQUAL stage)
      string(SUBSTRING "${file}" ${staged} -1 file)
    endif()
  endif()
  list(APPEND listed "${file}")
endforeach()
list(REMOVE_ITEM listed "${kept}")
list(REMOVE_DUPLICATES listed)
list(APPEND listed "${kept}")

message(STATUS "Installing: ${stage}${kept}")
string(REPLACE ";" "\n" text "${listed}")
file(WRITE "${stage}${kept}" "${text}\n")
file(CHMOD "${stage}${kept}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${stage}${kept}")
