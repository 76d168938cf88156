# The Windows build's tests, run under Wine through the toolchain's emulator
# (scripts/wine-run). GoogleTest is built from Debian's sources for MinGW.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The test files whose code the Windows core holds so far.
set(ORINDEL_WINDOWS_TEST_SOURCES
)
set(ORINDEL_WINDOWS_TEST_SUPPORT
  support/temp_dir.cpp
)
add_executable(orindel_tests ${ORINDEL_WINDOWS_TEST_SOURCES} ${ORINDEL_WINDOWS_TEST_SUPPORT})
target_include_directories(orindel_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orindel_tests PRIVATE orindel_core gtest gtest_main)

include(GoogleTest)
# Listed when the tests run, not after each link: a Wine start is not free.
gtest_discover_tests(orindel_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
