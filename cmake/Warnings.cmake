# Warning and sanitizer flags shared by every target of the project.
add_library(dadez_flags INTERFACE)
target_compile_options(dadez_flags INTERFACE -Wall -Wextra)
if(DADEZ_WERROR)
  target_compile_options(dadez_flags INTERFACE -Werror)
endif()
if(DADEZ_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(dadez_flags INTERFACE ${_san})
  target_link_options(dadez_flags INTERFACE ${_san})
endif()
# gcc 12 reports a use after free on the release of reference counts whose decrement is atomic: the
# path it follows (a free count seen by two owners) cannot happen. AddressSanitizer covers the real case.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(dadez_flags INTERFACE -Wno-use-after-free)
endif()
