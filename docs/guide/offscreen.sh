#!/bin/sh
# Runs a guide-building program without a display. The web engine refuses to
# run as root with its sandbox on.
set -eu
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
if [ "$(id -u)" -eq 0 ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$@"
