#!/usr/bin/env bash
# Installs dependencies, builds, assembles the working folder build/run and
# starts the system there.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"

cd build/run
if [ -x ./Starter ]; then
  exec ./Starter "$@"
fi
exec ./Tessarion.dat "$@"
