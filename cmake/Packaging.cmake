# The Debian package, made by CPack's DEB generator in the build folder:
#
#   cpack -G DEB        ->  nolvara_<version>_<arch>.deb
#
# It installs under /usr: the program and nolvara-journal in /usr/bin, the menu entry
# (app.nolvara.desktop), hicolor icons from 16 to 512 px and the scalable one, the AppStream
# metainfo, the man pages, and the copyright file and changelog under /usr/share/doc/nolvara.
# Its dependencies are computed from the binaries (dpkg-shlibdeps), plus the Qt plug-ins the
# program loads at run time, which no binary links to.
#
# The archive (.tar.gz, host/updater/packaging.cmake) keeps its own layout with the program at
# the root of its folder. Both come from the same install rules: the package's files form the
# install component "system", left out of a plain install, which the archive packs; the
# Debian package packs only that component (cpack_generators.cmake). Only the archive carries the marker that lets the
# program replace itself; a package install is updated by the package manager.
#
# Included from the top-level CMakeLists.txt before the host's folders, so that these settings
# are in place when the app includes CPack; the install rules follow once the targets exist.
include_guard(GLOBAL)

set(NOLVARA_PACKAGE_MAINTAINER "Nolvara <support@nolvara.app>" CACHE STRING
    "Maintainer of the Debian package: a name and an e-mail address")
set(NOLVARA_HOMEPAGE "https://nolvara.app" CACHE STRING "The product's web site, named in the package metadata")
set(NOLVARA_RELEASE_DATE "2026-12-18" CACHE STRING "Date of this version's release (YYYY-MM-DD), for the AppStream metainfo")

set(_nolvara_packaging_dir "${CMAKE_CURRENT_LIST_DIR}/../packaging")
cmake_path(NORMAL_PATH _nolvara_packaging_dir)

set(CPACK_PACKAGE_CONTACT "${NOLVARA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${NOLVARA_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "planning journal kept in plain Markdown files")
set(CPACK_PACKAGE_DESCRIPTION [=[
Nolvara is a desktop planning journal. Plan each day with an intention, an
end-of-work time and up to three main tasks, close it in the evening with one
line, and keep tasks, an inbox, projects, notes and goals; weeks, seven-week
seasons and years have their reviews.

Every item is an ordinary Markdown file with a small header in a folder you
choose: no database, no hidden copy. Changes made by other programs appear in
the window, and every replaced version is kept.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE "${_nolvara_packaging_dir}/cpack_generators.cmake")

set(CPACK_DEBIAN_PACKAGE_NAME "nolvara")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so invisible to dpkg-shlibdeps: the X11 window plug-in (the Wayland one is
# a recommendation).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

# The install rules of the package's files, added at the end of the top-level folder, once the
# program and nolvara-journal exist as targets.
function(_nolvara_system_package_rules)
  if(NOT TARGET nolvara OR NOT TARGET nolvara-journal)
    return()
  endif()
  find_program(NOLVARA_RSVG_CONVERT rsvg-convert)
  find_program(NOLVARA_GZIP gzip)
  if(NOT NOLVARA_RSVG_CONVERT OR NOT NOLVARA_GZIP)
    message(STATUS "rsvg-convert or gzip not found: the Debian package cannot be made (apt install librsvg2-bin gzip)")
    return()
  endif()

  set(out "${CMAKE_BINARY_DIR}/packaging")
  set(src "${_nolvara_packaging_dir}")
  set(logo "${CMAKE_SOURCE_DIR}/interface/assets/art/logo.svg")
  configure_file("${src}/app.nolvara.desktop.metainfo.xml.in" "${out}/app.nolvara.desktop.metainfo.xml" @ONLY)
  configure_file("${src}/changelog.in" "${out}/changelog" @ONLY)
  configure_file("${src}/nolvara.1" "${out}/nolvara.1" @ONLY)
  configure_file("${src}/nolvara-journal.1" "${out}/nolvara-journal.1" @ONLY)

  # The icon: the logo on the brand's green rounded square, as the interface draws it.
  set(svg "${out}/icons/app.nolvara.svg")
  add_custom_command(OUTPUT "${svg}"
    COMMAND ${CMAKE_COMMAND} -DLOGO=${logo} -DOUT=${svg} -P "${src}/make_icon.cmake"
    DEPENDS "${logo}" "${src}/make_icon.cmake"
    COMMENT "Drawing the program's icon from the logo" VERBATIM)
  set(generated "${svg}")
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(png "${out}/icons/${size}x${size}/app.nolvara.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${NOLVARA_RSVG_CONVERT} --width ${size} --height ${size} --format png "${svg}" --output "${png}"
      DEPENDS "${svg}" VERBATIM)
    list(APPEND generated "${png}")
    install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT system EXCLUDE_FROM_ALL)
  endforeach()
  install(FILES "${svg}" DESTINATION share/icons/hicolor/scalable/apps COMPONENT system EXCLUDE_FROM_ALL)

  # Debian keeps man pages and changelogs compressed, without a time stamp in the gzip header.
  foreach(file nolvara.1 nolvara-journal.1 changelog)
    add_custom_command(OUTPUT "${out}/${file}.gz"
      COMMAND ${NOLVARA_GZIP} -9nkf "${out}/${file}"
      DEPENDS "${out}/${file}" VERBATIM)
    list(APPEND generated "${out}/${file}.gz")
  endforeach()
  add_custom_target(nolvara_package_files ALL DEPENDS ${generated})

  install(TARGETS nolvara nolvara-journal RUNTIME DESTINATION bin COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES "${src}/app.nolvara.desktop" DESTINATION share/applications COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES "${out}/app.nolvara.desktop.metainfo.xml" DESTINATION share/metainfo COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES "${out}/nolvara.1.gz" "${out}/nolvara-journal.1.gz" DESTINATION share/man/man1 COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES "${src}/copyright" "${out}/changelog.gz" DESTINATION share/doc/nolvara COMPONENT system EXCLUDE_FROM_ALL)
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _nolvara_system_package_rules)
