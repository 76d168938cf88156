# The Windows build's tests, run under Wine through the toolchain's emulator
# (scripts/wine-run). GoogleTest is built from Debian's sources for MinGW.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The test files whose code the Windows core holds so far.
set(ORINDEL_WINDOWS_TEST_SOURCES
  access_token_test.cpp
  ai_service_addresses_test.cpp
  change_marks_test.cpp
  code_fix_test.cpp
  commit_preview_test.cpp
  connection_reactor_test.cpp
  docker_compose_terminal_test.cpp
  docker_desktop_start_test.cpp
  download_folder_test.cpp
  entry_names_test.cpp
  files_windows_test.cpp
  heavy_work_test.cpp
  ini_test.cpp
  json_file_test.cpp
  json_path_test.cpp
  json_text_test.cpp
  launch_commands_test.cpp
  line_matcher_test.cpp
  line_search_test.cpp
  line_splitter_test.cpp
  log_rate_test.cpp
  object_members_test.cpp
  ordered_parallel_test.cpp
  page_links_test.cpp
  paths_windows_test.cpp
  process_test.cpp
  process_windows_test.cpp
  request_guard_test.cpp
  text_test.cpp
  utf16_test.cpp
  validation_test.cpp
  window_geometry_test.cpp
  window_route_test.cpp
  windows_code_page_test.cpp
  windows_path_test.cpp
)
set(ORINDEL_WINDOWS_TEST_SUPPORT
  support/raw_client.cpp
  support/reference_line_matcher.cpp
  support/process_end_cleanup_windows.cpp
  support/temp_dir.cpp
  support/test_programs_windows.cpp
)
add_executable(orindel_tests ${ORINDEL_WINDOWS_TEST_SOURCES} ${ORINDEL_WINDOWS_TEST_SUPPORT})
target_include_directories(orindel_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(orindel_tests PRIVATE orindel_core gtest gtest_main)

# The child the process tests start, beside the tests (support/test_programs.h).
add_executable(process_probe helpers/process_probe.cpp helpers/probe_system_windows.cpp)
target_include_directories(process_probe PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(process_probe PRIVATE orindel_core shell32)
add_dependencies(orindel_tests process_probe)

# The stand-in that windows_server_tests copies under the names of the
# programs the launchers start, to record how each was started.
add_executable(launch_recorder helpers/launch_recorder.cpp)
target_link_libraries(launch_recorder PRIVATE orindel_core shell32)

include(GoogleTest)
# Listed when the tests run, not after each link: a Wine start is not free.
# Cases that check what Windows does and Wine 8 does not, kept registered
# under the label "windows-open" so that `scripts/test-windows -L
# windows-open` runs them (on a real Windows they must pass); the default run
# leaves them out: Wine's ReplaceFileW leaves its own temporary file
# ("rfXXXX.tmp") behind when the target is held without sharing its removal,
# and Wine keeps no DACL set on a file (SetSecurityInfo succeeds, the DACL
# read back is the one Wine makes from the Unix mode).
set(ORINDEL_WINDOWS_OPEN_CASES
  "WindowsAtomicFile.ASaveOntoAFileHeldWithoutSharingItsRemovalFailsAndKeepsTheOldContents:WindowsAtomicFile.OwnerOnlyFilesGetAProtectedDaclForTheCurrentUserAlone:WindowsErrorLog.TheLogIsOwnerOnlyWithCrLfLineEnds")
gtest_discover_tests(orindel_tests TEST_FILTER "-${ORINDEL_WINDOWS_OPEN_CASES}"
  DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120)
gtest_discover_tests(orindel_tests TEST_FILTER "${ORINDEL_WINDOWS_OPEN_CASES}"
  DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 120 LABELS windows-open)
