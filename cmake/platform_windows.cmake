# Windows, cross-built with MinGW-w64 (cmake/mingw-w64-x86_64.cmake): a
# static runtime, so the programs need no DLL beside them, and the system's
# own facilities where Linux uses a library Debian has no MinGW build of.
find_package(Threads REQUIRED)

# cpp-httplib as Debian ships it, split by scripts/fetch-httplib; its code is
# compiled once, here, rather than in every file that includes the header.
set(HTTPLIB_DIR ${PROJECT_SOURCE_DIR}/.deps/cpp-httplib)
if(NOT EXISTS ${HTTPLIB_DIR}/httplib.cc)
  message(FATAL_ERROR "${HTTPLIB_DIR} is missing: run scripts/setup (it runs scripts/fetch-httplib)")
endif()
add_library(httplib STATIC ${HTTPLIB_DIR}/httplib.cc)
target_include_directories(httplib SYSTEM PUBLIC ${HTTPLIB_DIR})
target_compile_definitions(httplib PUBLIC _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
target_compile_options(httplib PRIVATE -w)
target_link_libraries(httplib PUBLIC ws2_32)

# nlohmann/json is headers only: Debian's copy serves the cross-build too,
# seen through a folder that holds nothing else of /usr/include.
set(NLOHMANN_SHIM ${CMAKE_BINARY_DIR}/nlohmann-include)
file(MAKE_DIRECTORY ${NLOHMANN_SHIM})
file(CREATE_LINK /usr/include/nlohmann ${NLOHMANN_SHIM}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${NLOHMANN_SHIM})

add_link_options(-static)

set(ORINDEL_OTHER_PLATFORM posix)
# The source and build folders as a development run of the programs sees
# them: a build cross-compiled here runs under Wine, which shows this
# machine's root folder as drive Z:.
if(CMAKE_HOST_UNIX)
  set(ORINDEL_PROGRAM_SOURCE_DIR Z:${PROJECT_SOURCE_DIR})
  set(ORINDEL_PROGRAM_BUILD_DIR Z:${PROJECT_BINARY_DIR})
else()
  set(ORINDEL_PROGRAM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(ORINDEL_PROGRAM_BUILD_DIR ${PROJECT_BINARY_DIR})
endif()
# bcrypt: the random source; shell32, shlwapi, ole32 and uuid: the known
# folders and the shell's default action (ShellExecuteExW, with a file URL
# where a path holds %NAME%); winhttp: the AI services' client.
set(ORINDEL_CORE_LIBRARIES httplib nlohmann_json Threads::Threads bcrypt shell32 shlwapi ole32 uuid winhttp)

# The window: the Edge web view through the webview library loaded at run
# time, Edge in app mode, or the default browser (window/window_windows.cpp).
set(ORINDEL_WINDOW_SOURCES ${PROJECT_SOURCE_DIR}/src/app/window/window_windows.cpp)
set(ORINDEL_WINDOW_LIBRARIES comctl32)
