# Linux: the libraries come from Debian's -dev packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CURL 7.85 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# ICU converts the charsets other than UTF-8 (charset_decoder_posix.cpp);
# nothing else uses it.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

set(ORINDEL_OTHER_PLATFORM windows)
# The source and build folders as a development run of the programs sees them.
set(ORINDEL_PROGRAM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(ORINDEL_PROGRAM_BUILD_DIR ${PROJECT_BINARY_DIR})
# The window: GTK 3 with WebKitGTK.
set(ORINDEL_WINDOW_SOURCES ${PROJECT_SOURCE_DIR}/src/app/window/window_gtk.cpp)
set(ORINDEL_WINDOW_LIBRARIES PkgConfig::WEBKIT)
set(ORINDEL_CORE_LIBRARIES
  PkgConfig::HTTPLIB CURL::libcurl nlohmann_json::nlohmann_json Threads::Threads)
set(ORINDEL_CORE_PRIVATE_LIBRARIES PkgConfig::ICU)
