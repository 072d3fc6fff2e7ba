# Shared by tools/test and tools/run. Sourced, not run.
set -euo pipefail

OSTREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
OSTREL_BUILD="${OSTREL_BUILD_DIR:-$OSTREL_ROOT/build}"
OSTREL_KEYS="$OSTREL_BUILD/devkeys"
OSTREL_DEV_PORT="${OSTREL_DEV_PORT:-8443}"

# Everything the build, the tests and the dev service need on Debian 12, and
# the checks of tools/test (libFuzzer comes with libclang-rt); bench/run
# times start-up under Xvfb and counts its instructions with valgrind. DejaVu draws
# the Arabic and Hebrew texts of the right-to-left tests; fontconfig's
# dependency on it can be met by another font.
OSTREL_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-l10n-tools qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  libssl-dev openssl libicu-dev tzdata
  fonts-noto-cjk fonts-dejavu-core xvfb xauth valgrind
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  git clang-format clang-tidy python3
  clang libclang-rt-14-dev
)

ostrel_install_packages() {
  local missing=()
  local pkg
  for pkg in "${OSTREL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "[setup] all packages present"
    return
  fi
  echo "[setup] installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds. The dev service's key material is made once per
# build directory and compiled into the client, with its CA as extra trust.
# Every flavour is built by clang, so that the program users run and the
# tests come from one compiler (and one set of coroutine rules, see
# src/base/utils/task_runner.h). OSTREL_SANITIZE=1 builds the flavour the
# tests run on: AddressSanitizer and UBSan, assertions on, line tables only
# (enough for their reports), unoptimised: the tests spend their time
# waiting, not computing; it carries the libFuzzer targets, so the fuzzer
# needs no build of its own. Clang 14 cannot emit UBSan's function-type
# check in a coroutine, so that one check is left out. OSTREL_RELEASE=1
# builds the flavour the benchmarks measure: Release, with line tables in
# DWARF 4 (valgrind cannot read clang's DWARF 5) so that callgrind can name
# functions. OSTREL_BENCH=0 leaves the benchmarks
# out.
ostrel_build() {
  local jobs
  jobs="$(nproc)"
  local clang
  clang="$(command -v clang++-14 || command -v clang++)"
  local flavour=(-DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  local bench=ON
  [ "${OSTREL_BENCH:-1}" = 0 ] && bench=OFF
  if [ "${OSTREL_RELEASE:-0}" = 1 ]; then
    flavour=(-DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -g1 -gdwarf-4")
  fi
  if [ "${OSTREL_SANITIZE:-0}" = 1 ]; then
    local flags="-fsanitize=address,undefined -fno-sanitize=function -fno-omit-frame-pointer"
    flavour=(-DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1"
      "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags"
      -DOSTREL_LIBFUZZER=ON)
  fi
  if [ ! -f "$OSTREL_KEYS/service_public.pem" ]; then
    # Forgets key files of earlier keys, which a configure would refuse.
    cmake -S "$OSTREL_ROOT" -B "$OSTREL_BUILD" -G Ninja "${flavour[@]}" \
      -UOSTREL_SERVICE_PUBLIC_KEY_FILE -UOSTREL_EXTRA_CA_FILE
    cmake --build "$OSTREL_BUILD" --target ostrel-devservice -j "$jobs"
    # A sanitized build would report Qt's process-lifetime caches as leaks.
    ASAN_OPTIONS=detect_leaks=0 "$OSTREL_BUILD/tools/devservice/ostrel-devservice" --keys "$OSTREL_KEYS" --init-keys
  fi
  cmake -S "$OSTREL_ROOT" -B "$OSTREL_BUILD" -G Ninja "${flavour[@]}" \
    -DOSTREL_API_BASE_URL="https://127.0.0.1:$OSTREL_DEV_PORT" \
    -DOSTREL_SERVICE_PUBLIC_KEY_FILE="$OSTREL_KEYS/service_public.pem" \
    -DOSTREL_EXTRA_CA_FILE="$OSTREL_KEYS/ca.pem" -DOSTREL_BUILD_BENCH="$bench"
  cmake --build "$OSTREL_BUILD" -j "$jobs"
}
