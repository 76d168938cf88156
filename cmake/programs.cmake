# The two programs, the front-end libraries the pages load, the packaged
# layout and the benchmarks.

# ORINDEL_PROGRAMS (the platform file) names the programs the system gets.

add_executable(orindel-server src/server_main.cpp)
target_link_libraries(orindel-server PRIVATE orindel_core)

if("orindel" IN_LIST ORINDEL_PROGRAMS)
  # The web view window is the only part that needs GTK and WebKit.
  file(GLOB ORINDEL_WINDOW_SOURCES CONFIGURE_DEPENDS src/app/window/*.cpp)
  add_library(orindel_window STATIC ${ORINDEL_WINDOW_SOURCES})
  target_link_libraries(orindel_window PUBLIC orindel_core PkgConfig::WEBKIT)
  add_executable(orindel src/main.cpp)
  target_link_libraries(orindel PRIVATE orindel_window)
endif()

# Front-end libraries from node_modules, copied where the pages load them.
set(STATIC_DIR ${PROJECT_SOURCE_DIR}/app/static)
set(NODE_MODULES ${PROJECT_SOURCE_DIR}/node_modules)
if(EXISTS ${NODE_MODULES}/monaco-editor/min/vs)
  add_custom_command(
    OUTPUT ${STATIC_DIR}/lib/vs/loader.js ${STATIC_DIR}/marked.min.js ${STATIC_DIR}/purify.min.js
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${STATIC_DIR}/lib/vs
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${NODE_MODULES}/monaco-editor/min/vs ${STATIC_DIR}/lib/vs
    COMMAND ${CMAKE_COMMAND} -E copy ${NODE_MODULES}/marked/marked.min.js ${STATIC_DIR}/marked.min.js
    COMMAND ${CMAKE_COMMAND} -E copy ${NODE_MODULES}/dompurify/dist/purify.min.js ${STATIC_DIR}/purify.min.js
    DEPENDS ${NODE_MODULES}/.package-lock.json
    COMMENT "Copying front-end libraries into app/static")
  add_custom_target(frontend_libs ALL
    DEPENDS ${STATIC_DIR}/lib/vs/loader.js ${STATIC_DIR}/marked.min.js ${STATIC_DIR}/purify.min.js)
  # Building just the programs (scripts/run) brings the pages' libraries too.
  foreach(program ${ORINDEL_PROGRAMS})
    add_dependencies(${program} frontend_libs)
  endforeach()
else()
  message(WARNING "node_modules is missing: run scripts/setup to install the front-end libraries")
endif()

# A packaged run: the executables with app/static beside them.
install(TARGETS ${ORINDEL_PROGRAMS} RUNTIME DESTINATION .)
install(DIRECTORY app/static DESTINATION app)

# The benchmarks start the service as a Linux process.
if(NOT WIN32)
  add_subdirectory(bench)
endif()
