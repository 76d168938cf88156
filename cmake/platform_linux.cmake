# Linux: the libraries come from Debian's -dev packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(CURL 7.85 REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)

set(ORINDEL_OTHER_PLATFORM windows)
set(ORINDEL_CORE_LIBRARIES
  PkgConfig::HTTPLIB PkgConfig::ICU CURL::libcurl nlohmann_json::nlohmann_json Threads::Threads)
