#!/usr/bin/env bash
# One set-up step for a fresh Debian machine: installs the Debian packages the project needs
# (only those missing, with one `apt-get update`), configures and builds.
#   scripts/setup.sh          install and build
#   scripts/setup.sh --run    ... then start the game (in a window, or headless without a display)
#   scripts/setup.sh --test   ... then build the sanitizer and fuzz configuration and run every test
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-build}
shift || true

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

jobs=$(nproc)

configure_and_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

install_missing_packages
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDADEZ_WERROR=ON

case "$mode" in
  build) ;;
  --run)
    exec ./build/dadez "$@" ;;
  --test)
    # Plain build: every test.
    (cd build && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2)
    # Sanitizer build with clang (ASan + UBSan), which also builds the libFuzzer targets.
    CC=clang CXX=clang++ configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
      -DDADEZ_SANITIZE=ON -DDADEZ_FUZZ=ON -DDADEZ_WERROR=ON
    # Leak checking stays off in this run: LeakSanitizer's tracer crashes (signal 11) at the exit of
    # tests that ran the software GL driver's threads, after the test itself has passed.
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2)
    # ThreadSanitizer: only the tests of what runs on two threads at once (loading thread, screens,
    # GL contexts and their state caches, the audio mixer), built in a folder of their own.
    echo "setup: ThreadSanitizer tests"
    CC=clang CXX=clang++ cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDADEZ_TSAN=ON \
      -DDADEZ_WERROR=ON -DDADEZ_BENCH=OFF >/dev/null
    cmake --build build-tsan -j "$jobs" --target dadez_tsan_tests
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$root/scripts/tsan.supp" SDL_VIDEODRIVER=offscreen \
      SDL_AUDIODRIVER=dummy ./tests/dadez_tsan_tests --gtest_brief=1)
    scripts/fuzz.sh build-asan "${FUZZ_SECONDS:-10}"
    ;;
  *) echo "usage: scripts/setup.sh [--run [game options] | --test]" >&2; exit 2 ;;
esac
