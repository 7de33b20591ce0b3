#!/usr/bin/env bash
# One set-up step for a fresh Debian machine: installs the Debian packages the project needs
# (only those missing, with one `apt-get update`), configures and builds.
#   scripts/setup.sh          install and build the game, its tools and its content
#   scripts/setup.sh --run    ... then start the game (in a window, or headless without a display)
#   scripts/setup.sh --test   ... then build the test program, the benchmarks and the libFuzzer
#                             targets under the sanitizers and run every test and every target
# ccache (installed with the packages) is used when present. DADEZ_JOBS sets the build's parallelism
# (default: every core), FUZZ_SECONDS the time each fuzz target runs (default 10).
set -euo pipefail
start_dir=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-build}
shift || true
jobs=${DADEZ_JOBS:-$(nproc)}

# Each phase starts with a header that shows the time since the start and what the last one took.
started=$SECONDS
phase_started=$SECONDS
phase_name=
_clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# CPU time (user + sys) of everything this script has run, in whole seconds, from the output of
# `times` (which must run in this shell: a subshell counts only its own children).
cpu_file=$(mktemp)
_cpu_seconds() {
  tail -n 1 "$cpu_file" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                                 printf "%d", t }'
}
phase() {
  local now=$SECONDS
  if [ -n "$phase_name" ]; then
    times > "$cpu_file"
    echo "==== $phase_name took $(_clock $((now - phase_started))) (CPU time so far: $(_cpu_seconds) s)"
  fi
  phase_name=$*
  phase_started=$now
  [ -n "$phase_name" ] && echo "==== [$(_clock $((now - started)))] $phase_name"
  return 0
}
trap 'phase; echo "==== [$(_clock $((SECONDS - started)))] setup ended"; rm -f "$cpu_file"' EXIT

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else echo "setup: need root (or sudo) to install packages" >&2; exit 1
  fi
}

install_missing_packages() {
  local wanted missing=()
  wanted=$(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
  for p in $wanted; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ccache when present; the precompiled headers need it to look past their build stamps.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi

# Every build links with lld: the default linker took minutes over each of the large instrumented
# programs (the test program, every fuzz target).
linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "${linker[@]}" "$@" >/dev/null
}

build() { # dir, targets...
  local dir=$1; shift
  if [ $# -gt 0 ]; then cmake --build "$dir" -j "$jobs" --target "$@"
  else cmake --build "$dir" -j "$jobs"
  fi
}

# The game, its content tools and its content: what --run needs. --test also compiles the
# benchmarks here (they are not run); the test program is built once, under the sanitizers.
plain_build() { # extra targets...
  phase "Plain build (gcc, RelWithDebInfo): game, tools, content${1:+, $*}"
  # Line tables only (-g1): backtraces and profiles keep their source lines, and the build skips
  # the full debug information that took a good part of its time.
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDADEZ_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  build build dadez dadez_content "$@"
}

# The game's relative paths (a --screenshot file) mean the folder the user started in.
run_game() {
  rm -f "$cpu_file"
  cd "$start_dir"
  exec "$root/build/dadez" "$@"
}

# The sanitizer builds keep line tables only: a sanitizer's report still names every frame's file and
# line, and the builds skip the full debug information, which took a good part of their time and
# made the programs slow to start.
line_tables_only=(-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only)

# Sanitizer build with clang (AddressSanitizer with leak checking, UndefinedBehaviorSanitizer): the
# test program and the libFuzzer targets. The test environment (tests/CMakeLists.txt) keeps the
# software GL driver from starting threads of its own.
sanitizer_tests() {
  phase "Sanitizer build (clang, Debug, ASan + UBSan): tests and fuzz targets"
  CC=clang CXX=clang++ configure build-asan -DCMAKE_BUILD_TYPE=Debug "${line_tables_only[@]}" -DDADEZ_SANITIZE=ON \
    -DDADEZ_FUZZ=ON -DDADEZ_BENCH=OFF -DDADEZ_PCH=ON -DDADEZ_WERROR=ON
  build build-asan
  phase "Tests (sanitizers, leak checking on)"
  # The runtime's guess at where glibc's dynamic TLS blocks start reads the allocator's chunk header
  # whenever a block happens to sit 16 bytes into a page, and the leak checker then scans a garbage
  # range and dies at exit. Not tracking __tls_get_addr loses nothing: the blocks stay reachable
  # through the thread's own TLS vector, which is scanned as static TLS.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0
  export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # One process per suite (cmake/SuiteTests.cmake).
  (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 1500)
  phase "Fuzz targets, ${FUZZ_SECONDS:-10} s each"
  scripts/fuzz.sh build-asan "${FUZZ_SECONDS:-10}"
}

# ThreadSanitizer: only the tests of what runs on two threads at once (loading thread, screens, GL
# contexts and their state caches, the audio mixer), as a program of their own in its own folder.
thread_sanitizer_tests() {
  phase "ThreadSanitizer build (clang, Debug): loading-thread, screen, GL-context and audio tests"
  CC=clang CXX=clang++ configure build-tsan -DCMAKE_BUILD_TYPE=Debug "${line_tables_only[@]}" -DDADEZ_TSAN=ON \
    -DDADEZ_WERROR=ON -DDADEZ_BENCH=OFF -DDADEZ_PCH=ON
  build build-tsan dadez_tsan_tests
  phase "Tests (ThreadSanitizer)"
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/scripts/tsan.supp" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./tests/dadez_tsan_tests --gtest_brief=1)
}

# The desktop entry of the built game in the user's menus, registered as the handler of "dadez://"
# links (the desktop then starts the game with the link, or hands it to the running copy).
install_desktop_entry() {
  local applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
  mkdir -p "$applications"
  sed "s|^Exec=dadez |Exec=\"$root/build/dadez\" |" platforms/linux/dadez.desktop > "$applications/dadez.desktop"
  if command -v update-desktop-database > /dev/null; then update-desktop-database -q "$applications" || true; fi
  # The link registration is said when it fails: without it "dadez://" links do not reach the game.
  if ! command -v xdg-mime > /dev/null; then
    echo "setup: xdg-mime is missing (package xdg-utils): dadez:// links are not registered" >&2
  elif ! xdg-mime default dadez.desktop x-scheme-handler/dadez; then
    echo "setup: xdg-mime could not register dadez.desktop for dadez:// links" >&2
  fi
}

phase "Packages"
install_missing_packages

case "$mode" in
  build)
    plain_build
    install_desktop_entry ;;
  --run)
    plain_build
    install_desktop_entry
    phase
    run_game "$@" ;;
  --test)
    plain_build dadez_bench
    sanitizer_tests
    thread_sanitizer_tests ;;
  *) echo "usage: scripts/setup.sh [--run [game options] | --test]" >&2; exit 2 ;;
esac
