# Every outside library, as an imported target. The Debian packages that provide them are listed in
# scripts/packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES1 REQUIRED IMPORTED_TARGET glesv1_cm)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
# Movies: the game's player decodes them, the content tool encodes them.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample)

# SOIL ships no pkg-config file.
find_library(SOIL_LIBRARY NAMES SOIL REQUIRED)
find_path(SOIL_INCLUDE_DIR SOIL/SOIL.h REQUIRED)
add_library(soil UNKNOWN IMPORTED)
set_target_properties(soil PROPERTIES IMPORTED_LOCATION "${SOIL_LIBRARY}"
                                      INTERFACE_INCLUDE_DIRECTORIES "${SOIL_INCLUDE_DIR}")

# stb (single-header libraries, including the Ogg Vorbis decoder).
find_path(STB_INCLUDE_DIR stb/stb_vorbis.h REQUIRED)
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE "${STB_INCLUDE_DIR}")
find_library(STB_LIBRARY NAMES stb REQUIRED)
target_link_libraries(stb INTERFACE "${STB_LIBRARY}")

find_package(nlohmann_json 3 REQUIRED)
# Time zones from the system's tzdata (GCC 12's std::chrono has none).
find_package(date REQUIRED)
find_package(GTest REQUIRED)
if(DADEZ_BENCH)
  find_package(benchmark REQUIRED)
endif()
