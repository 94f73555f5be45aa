#!/usr/bin/env bash
# Writes resources/vigente again from a database built from nothing: run it after adding or changing
# an upgrade that states a trigger, procedure or function, and commit the files it changes.
#   scripts/esquema-vigente.sh [BUILD_DIR]      (default: build)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build}"
cmake --build "$build" --target QvEsquemaVigente
"$build/tools/QvEsquemaVigente" "$raiz/resources/vigente"
