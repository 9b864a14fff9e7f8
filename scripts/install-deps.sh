#!/usr/bin/env bash
# Installs every Debian package Kolvexer needs to build, run and test.
# Idempotent; run as root (or through sudo) on Debian 12.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  zlib1g-dev libzip-dev libpcre2-dev libjpeg-dev
  libudev-dev libftdi1-dev libdbus-1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-tidy
  unzip xvfb xauth fonts-dejavu-core
  dbus
  poppler-utils
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
