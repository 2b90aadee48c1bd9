# The Linux release package: a .tar.gz of the program folder, made by `cpack` (or the
# `package` target) in the build folder. Include this file from the app's CMakeLists.txt after
# the app's own install rules, which put the executable at the root of the program folder:
#
#   install(TARGETS nolvara RUNTIME DESTINATION .)
#   include(${PROJECT_SOURCE_DIR}/host/updater/packaging.cmake)
#
# The archive holds one top-level folder "nolvara-<version>-<system>-<processor>" with the
# program folder's contents and the marker file "nolvara-archive-install". The marker tells the
# updater that this folder came from the archive and may be replaced as a whole; a plain
# `cmake --install` (say, for a system package) leaves it out, so such installs are never
# replaced from inside the program.
include_guard(GLOBAL)

if(NOT DEFINED NOLVARA_VERSION)
  set(NOLVARA_VERSION "${PROJECT_VERSION}")
endif()
string(TOLOWER "${CMAKE_SYSTEM_NAME}" _nolvara_system)
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _nolvara_processor)
if(_nolvara_processor MATCHES "^(amd64|x64)$")
  set(_nolvara_processor x86_64)
elseif(_nolvara_processor MATCHES "^arm64$")
  set(_nolvara_processor aarch64)
endif()

# CPack runs this after installing into its staging folder, so only the archive gets the marker.
set(_nolvara_marker_script "${CMAKE_CURRENT_BINARY_DIR}/nolvara-archive-marker.cmake")
file(WRITE "${_nolvara_marker_script}" [=[
file(WRITE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/nolvara-archive-install"
  "This folder was unpacked from Nolvara's own archive; the built-in updater replaces it as a whole.\n")
]=])
set(CPACK_PRE_BUILD_SCRIPTS "${_nolvara_marker_script}")

set(CPACK_PACKAGE_NAME "nolvara")
set(CPACK_PACKAGE_VENDOR "Nolvara")
set(CPACK_PACKAGE_VERSION "${NOLVARA_VERSION}")
set(CPACK_GENERATOR "TGZ")
set(CPACK_PACKAGE_FILE_NAME "nolvara-${NOLVARA_VERSION}-${_nolvara_system}-${_nolvara_processor}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
