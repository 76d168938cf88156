# The two programs, the front-end libraries the pages load, the packaged
# layout and the benchmarks.

add_executable(orindel-server src/server_main.cpp)
target_link_libraries(orindel-server PRIVATE orindel_core)

# The desktop program: the window is the system's own (ORINDEL_WINDOW_SOURCES
# and ORINDEL_WINDOW_LIBRARIES of the platform file); on Windows it is a
# program of the graphical subsystem, which opens no console.
add_library(orindel_window STATIC ${ORINDEL_WINDOW_SOURCES})
target_link_libraries(orindel_window PUBLIC orindel_core ${ORINDEL_WINDOW_LIBRARIES})
add_executable(orindel WIN32 src/main.cpp)
target_link_libraries(orindel PRIVATE orindel_window)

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
  add_dependencies(orindel frontend_libs)
  add_dependencies(orindel-server frontend_libs)
else()
  message(WARNING "node_modules is missing: run scripts/setup to install the front-end libraries")
endif()

# A packaged run: the executables with app/static beside them.
install(TARGETS orindel orindel-server RUNTIME DESTINATION .)
install(DIRECTORY app/static DESTINATION app)

# The benchmarks start the service as a Linux process.
if(NOT WIN32)
  add_subdirectory(bench)
endif()
