# The fuzz targets of tests/fuzz: built by clang with libFuzzer and the sanitizers into
# build/fuzz. Sourced after scripts/common.sh, by ./fuzz and ./test.
# shellcheck shell=bash

FUZZ_BUILD=$BUILD/fuzz
# libFuzzer and the sanitizer runtimes come apart from clang, in libclang-rt-14-dev.
FUZZ_PACKAGES=(clang libclang-rt-14-dev cmake ninja-build)

build_fuzzers() {
  ensure_packages "${FUZZ_PACKAGES[@]}"
  [ -f "$FUZZ_BUILD/build.ninja" ] ||
    cmake -S "$ROOT/tests/fuzz" -B "$FUZZ_BUILD" -G Ninja >/dev/null
  cmake --build "$FUZZ_BUILD"
}

# Each target for a fixed number of inputs, from its seed corpus and its regressions.
run_fuzzers_briefly() {
  ctest --test-dir "$FUZZ_BUILD" --output-on-failure -j2
}
