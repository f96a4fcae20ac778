# A benchmark that starts the cloud stand-in: the test helpers, the source and
# binary folders it looks for the stand-in in, and the stand-in built first.
function(kolvane_add_standin_bench name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE kolvane_core Qt6::Network benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    KOLVANE_DEFAULT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOLVANE_DEFAULT_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KOLVANE_MODULE_DIR="${KOLVANE_MODULE_DIR}")
  add_dependencies(${name} cloud-standin)
endfunction()
