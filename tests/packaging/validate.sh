#!/usr/bin/env bash
# Runs a validator on a file, skipping (exit 77) with the reason when it is not installed.
# usage: validate.sh TOOL ARGS...
set -euo pipefail
command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (scripts/install-deps --test installs it)"; exit 77; }
exec "$@"
