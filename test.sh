#!/usr/bin/env bash
# Installs dependencies, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

# The platform layer reads every file the system is given; its tests also run
# under AddressSanitizer and UBSan.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTESSARION_SANITIZE=ON -DTESSARION_BENCH=OFF
cmake --build build-asan -j "$jobs" --target sanitizer_tests
(cd build-asan && ctest --output-on-failure -j "$jobs")
