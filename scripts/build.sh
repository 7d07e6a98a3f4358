#!/usr/bin/env bash
# Configures and builds the product into build/ (warnings are errors).
#   build.sh [-DOPTION=VALUE...] [TARGET...]
# Options go to the configuration; without targets everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
targets=()
for a in "$@"; do
  case "$a" in
    -D*) options+=("$a") ;;
    *) targets+=(--target "$a") ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARVENA_WERROR=ON "${options[@]}" \
  > build.log || { cat build.log; exit 1; }
cmake --build build --parallel "$(nproc)" "${targets[@]}"
