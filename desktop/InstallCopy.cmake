# Run by `cmake --install` before the programs and the icon go into the prefix: the link to the
# release folder and the desktop entries, each added to the install's manifest. DESTDIR, when
# set, stages everything beneath it.

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/+$" "\\1" prefix "${prefix}")
if(NOT IS_ABSOLUTE "${prefix}")
  message(FATAL_ERROR "The install prefix must be an absolute folder: ${CMAKE_INSTALL_PREFIX}")
endif()
# A desktop entry's Exec would need each of these escaped, and a path holding one is no
# folder an install should go to.
if(prefix MATCHES "[\"`$\\\\%\n\t]")
  message(FATAL_ERROR "The install prefix holds a character a desktop entry cannot name plainly: ${prefix}")
endif()

cmake_path(GET prefix FILENAME name)
cmake_path(GET prefix PARENT_PATH root)
set(stage "$ENV{DESTDIR}")

# A release folder beside its link: the copy the desktop starts is the link, so an update
# that swaps the link changes what the desktop entry starts as well.
set(copy "${prefix}")
if(name STREQUAL "tavrin-kelvane-${TAVRIN_VERSION}")
  set(copy "${root}/tavrin-kelvane")
  set(link "${stage}${copy}")
  if(EXISTS "${link}" AND NOT IS_SYMLINK "${link}")
    message(FATAL_ERROR "${link} is in the way: it is no link, and the install does not replace it.")
  endif()
  message(STATUS "Installing: ${link} -> ${name}")
  file(MAKE_DIRECTORY "${stage}${root}")
  file(REMOVE "${link}")
  file(CREATE_LINK "${name}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endif()

# The release's own entry (the updater reads its identifier and versions there), and the
# desktop's: the user's applications folder for a copy in the user's home, the system's
# otherwise.
set(home "$ENV{HOME}")
set(applications "/usr/local/share/applications")
if(home MATCHES "^/" AND NOT home STREQUAL "/")
  cmake_path(IS_PREFIX home "${prefix}" NORMALIZE inHome)
  if(inHome)
    set(dataHome "$ENV{XDG_DATA_HOME}")
    if(NOT dataHome MATCHES "^/")
      set(dataHome "${home}/.local/share")
    endif()
    set(applications "${dataHome}/applications")
  endif()
endif()
set(TAVRIN_COPY "${copy}")
foreach(folder "${prefix}/share/applications" "${applications}")
  set(entry "${stage}${folder}/tavrin-kelvane.desktop")
  message(STATUS "Installing: ${entry}")
  file(MAKE_DIRECTORY "${stage}${folder}")
  configure_file("${TAVRIN_ENTRY_TEMPLATE}" "${entry}" @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
endforeach()
