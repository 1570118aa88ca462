#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts Posterak.
#   ./run.sh          start Posterak
#   ./run.sh --demo   start a private test POP3 server with sample mail and Posterak watching it
set -euo pipefail
cd "$(dirname "$0")"
source .ci/packages.sh

install_missing "${RUN_PACKAGES[@]}"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ "${1:-}" = "--demo" ]; then
    exec tests/support/demo.sh build
fi
if [ -x build/src/gui/posterak ]; then
    exec build/src/gui/posterak "$@"
fi
exec build/src/cli/posterak-cli --help
