#!/usr/bin/env bash
# Starts the program built in build/bin. The web engine refuses to run as
# root with its sandbox on.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec build/bin/ledgora "$@"
