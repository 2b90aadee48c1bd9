# Read by cpack for each generator. The Debian package takes only the install component
# "system" (the /usr layout); the archive installs everything but that component, whose rules
# are left out of a plain install (EXCLUDE_FROM_ALL), so it keeps its program folder layout.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL system)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # The marker that lets the program replace itself belongs to the archive alone.
  set(CPACK_PRE_BUILD_SCRIPTS "")
endif()
