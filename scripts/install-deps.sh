#!/usr/bin/env bash
# Installs what building, running and testing Ledgora need on Debian 12:
# the Debian packages (as root or through sudo) and the web page libraries
# from the npm registry. Does nothing for what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    build-essential cmake pkg-config clang-format
    qtbase5-dev qtbase5-dev-tools qtwebengine5-dev libqt5sql5 libqt5svg5
    libsqlcipher-dev sqlcipher libsodium-dev
    # OpenSSL's libcrypto: the tests read data files page by page, decrypted.
    libssl-dev
    qttranslations5-l10n
    # The fonts of every printed page: Liberation Sans, then DejaVu Sans.
    fonts-liberation2 fonts-dejavu-core
    poppler-utils
    # The Debian package: its dependencies (dpkg-shlibdeps) and its menu entry's check.
    dpkg-dev desktop-file-utils
    # Registers on a PostgreSQL server: Qt's driver, libpq, and the server
    # itself for the private cluster the tests start.
    libqt5sql5-psql libpq-dev postgresql-15
    # Spreadsheets: .xlsx written by libxlsxwriter, read through minizip.
    libxlsxwriter-dev libminizip-dev
)
# LibreOffice's spreadsheet without its windows, for the test that imports a
# workbook it converted (about 80 MB to fetch without the recommended packages;
# the test is skipped where it is absent).
lean_packages=(libreoffice-calc-nogui)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js brings npm with it on most machines; Debian's npm only when absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

lean_missing=()
for p in "${lean_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || lean_missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ] || [ ${#lean_missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
    if [ ${#lean_missing[@]} -gt 0 ]; then
        echo "Installing: ${lean_missing[*]}"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${lean_missing[@]}"
    fi
fi

# Web page libraries, exactly as the lock file pins them.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
