# The standard headers most of the code includes, precompiled once per layer when DADEZ_PCH is on:
# reading them is most of what compiling a small file costs.
set(DADEZ_STANDARD_PCH <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <utility> <vector>)

# dadez_layer(NAME DIR [LIBS...]): a static library of every .cpp below DIR (new files are picked up at
# the next build), with DIR/include or DIR itself as its public include root.
function(dadez_layer name dir)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT _sources)
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    # Written only when it changes, so that configuring again does not relink every program.
    file(CONFIGURE OUTPUT "${_empty}" CONTENT "// ${name} has no sources yet.\n")
    set(_sources "${_empty}")
  endif()
  add_library(${name} STATIC ${_sources})
  target_link_libraries(${name} PUBLIC dadez_flags ${ARGN})
  if(DADEZ_PCH)
    target_precompile_headers(${name} PRIVATE ${DADEZ_STANDARD_PCH})
  endif()
  # With the fuzz targets, the layers' code carries libFuzzer's coverage counters and comparison
  # hooks, so that a campaign sees the edges of the readers it drives (not only the target's own
  # file). Outside a fuzz target the hooks fall to the sanitizer runtime's empty ones.
  if(DADEZ_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
