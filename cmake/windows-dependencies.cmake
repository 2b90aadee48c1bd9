# Libraries for the Windows cross build, taken from the build machine's Debian packages without
# letting their Linux include folders into the build.

# nlohmann-json is header-only: a private copy of its headers (its CMake config would add
# /usr/include, and with it glibc's headers, to every target).
set(NOLVARA_JSON_HEADERS "/usr/include/nlohmann" CACHE PATH "Folder of nlohmann-json's headers (nlohmann/json.hpp)")
set(_json_copy ${CMAKE_BINARY_DIR}/dependencies/json/include)
if(NOT EXISTS ${NOLVARA_JSON_HEADERS}/json.hpp)
  message(FATAL_ERROR "nlohmann-json headers not found in ${NOLVARA_JSON_HEADERS} (Debian: nlohmann-json3-dev)")
endif()
file(COPY ${NOLVARA_JSON_HEADERS} DESTINATION ${_json_copy})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_json_copy})

# GoogleTest built from Debian's sources with the cross compiler.
if(NOLVARA_BUILD_TESTS)
  set(NOLVARA_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources (Debian: googletest)")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${NOLVARA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/dependencies/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own CMake file names its targets GTest::gtest and GTest::gtest_main too.
endif()

# OpenSSL is needed only by the updater core (the signature check). Point OPENSSL_ROOT_DIR at
# a cross-built copy (scripts/windows-openssl builds one under build/) to include it.
if(OPENSSL_ROOT_DIR)
  set(OPENSSL_USE_STATIC_LIBS TRUE)
  list(APPEND CMAKE_FIND_ROOT_PATH ${OPENSSL_ROOT_DIR})
  find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
  # A static libcrypto needs these system libraries on Windows.
  set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt)
else()
  message(STATUS "No OPENSSL_ROOT_DIR: the updater core is left out of the Windows build")
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)  # no Wine during the build
