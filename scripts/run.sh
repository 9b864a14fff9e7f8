#!/usr/bin/env bash
# Installs what Kolvexer needs, builds it and starts the program.
# Extra arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCHMARKS=OFF
cmake --build build --target kolvexer
exec ./build/Application/kolvexer "$@"
