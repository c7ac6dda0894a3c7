#!/usr/bin/env bash
# Checks for the tools and libraries the build needs, by looking for them
# rather than for packages. What is missing is installed through apt-get where
# there is one (as root or with password-less sudo); otherwise the script names
# what is missing and the Debian packages that bring it, and fails.
#
# Further needs may be named on the command line:
#   clang   clang and clang++ (the fuzzers are built with them)
#   fuzzer  the libFuzzer runtime of the installed clang
set -eu

CXX=${CXX:-c++}
missing=()  # what is missing, as a reader would look for it
pkgs=()     # the Debian packages that bring it

# need WHAT PACKAGES COMMAND...: WHAT is there when COMMAND succeeds.
need() {
  local what=$1 packages=$2
  shift 2
  if ! "$@" >/dev/null 2>&1; then
    missing+=("$what")
    read -r -a more <<<"$packages"
    pkgs+=("${more[@]}")
  fi
}

have() { command -v "$1"; }

cmake_new_enough() {
  local major minor
  read -r major minor < <(cmake --version 2>/dev/null |
    sed -n '1s/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  [ -n "${minor:-}" ] || return 1
  [ "$major" -gt 3 ] || { [ "$major" -eq 3 ] && [ "$minor" -ge 20 ]; }
}

# The compiler preprocesses CODE in C++20 (so the headers it includes are there).
preprocesses() {
  printf '%b\n' "$1" | "$CXX" -std=c++20 -E -x c++ - -o /dev/null
}

# The compiler builds CODE as C++20 (a compiler that is there but too old fails).
compiles() {
  printf '%b\n' "$1" | "$CXX" -std=c++20 -fsyntax-only -x c++ -
}

# The linker finds the library NAME (libNAME.so or libNAME.a).
links() {
  local f
  for f in "lib$1.so" "lib$1.a"; do
    [ "$("$CXX" -print-file-name="$f")" != "$f" ] && return 0
  done
  return 1
}

fuzzer_runtime() {
  local dir
  dir=$(clang++ --print-runtime-dir 2>/dev/null) || return 1
  compgen -G "$dir/libclang_rt.fuzzer*.a" >/dev/null
}

need "cmake 3.20 or later" cmake cmake_new_enough
need "a C++20 compiler ($CXX)" g++ compiles '#include <span>\n#include <compare>\nconstexpr auto kA = 1 <=> 2;\nint main() {}'
need pkg-config pkg-config have pkg-config
# The key tests read the terminfo entries of the terminals whose keys they check.
need "the st and rxvt terminfo entries" ncurses-term eval 'infocmp st-256color && infocmp rxvt-unicode'
# The batch tests play shards through GNU parallel and render the batch's
# picture with an SVG renderer.
need "GNU parallel" parallel have parallel
need "an SVG renderer (rsvg-convert)" librsvg2-bin have rsvg-convert
# The README's pictures are made, and checked, by a Python script.
need python3 python3 have python3
if have pkg-config >/dev/null; then
  need "ncursesw (pkg-config)" libncurses-dev pkg-config --exists ncursesw
  need "alsa (pkg-config)" libasound2-dev pkg-config --exists alsa
  need "vterm (pkg-config)" libvterm-dev pkg-config --exists vterm
  need "zlib (pkg-config)" zlib1g-dev pkg-config --exists zlib
fi
if have "$CXX" >/dev/null; then
  need "GoogleTest (gtest/gtest.h, libgtest)" "googletest libgtest-dev" \
    eval 'preprocesses "#include <gtest/gtest.h>" && links gtest && links gtest_main'
  need "Google Benchmark (benchmark/benchmark.h, libbenchmark)" libbenchmark-dev \
    eval 'preprocesses "#include <benchmark/benchmark.h>" && links benchmark'
  # Game files are TOML, read with toml++ (header-only).
  need "toml++ (toml++/toml.h)" libtomlplusplus-dev eval 'preprocesses "#include <toml++/toml.h>"'
fi
for extra in "$@"; do
  case $extra in
    clang)
      need clang clang eval 'have clang && have clang++' ;;
    fuzzer)
      # Debian ships each clang's runtime apart, under the clang's major version.
      major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1)
      need "clang's libFuzzer runtime" "libclang-rt-${major:-unknown}-dev" fuzzer_runtime ;;
    *)
      echo "kelbo: ensure-deps.sh: unknown need '$extra'" >&2
      exit 2 ;;
  esac
done

[ ${#missing[@]} -eq 0 ] && exit 0

say_missing() {
  local list
  list=$(printf '%s, ' "${missing[@]}")
  echo "kelbo: missing: ${list%, }" >&2
}
if ! have apt-get >/dev/null; then
  say_missing
  echo "kelbo: on Debian these come with: ${pkgs[*]}" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif have sudo >/dev/null && sudo -n true 2>/dev/null; then
  SUDO="sudo -n"
else
  say_missing
  echo "kelbo: run: sudo apt-get install -y ${pkgs[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null || true
$SUDO apt-get install -y -qq "${pkgs[@]}" >/dev/null
