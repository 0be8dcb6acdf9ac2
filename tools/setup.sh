#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Safe to run again.
set -euo pipefail
packages=(locales g++ clang libclang-rt-dev cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
          libsqlite3-dev python3 python3-dbfread python3-dbf qt6-base-dev
          qt6-base-private-dev fonts-liberation poppler-utils libreoffice-writer-nogui unrtf cups
          printer-driver-cups-pdf xvfb xauth imagemagick openbox xdotool
          libsodium-dev pkg-config libhunspell-dev hunspell-en-us libqt6svg6 strace libzint-dev zbar-tools
          qt6-charts-dev xdg-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# A second locale for the tests that prove number and date text ignore the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
