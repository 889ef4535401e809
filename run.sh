#!/usr/bin/env bash
# Installs dependencies, builds, assembles the working folder build/run and
# starts the system there.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# Only what the working folder needs: the three programs and the tools that
# make the content. The tests are built by test.sh.
cmake --build build -j "$jobs" --target run_folder

cd build/run
if [ -x ./Starter ]; then
  exec ./Starter "$@"
fi
exec ./Tessarion.dat "$@"
