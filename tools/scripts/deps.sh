#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 (root).
# Quick when all is there already: it only calls apt when a package is missing.
set -euo pipefail
PKGS="cmake make g++ googletest libgtest-dev zlib1g-dev python3
g++-mingw-w64-i686 libz-mingw-w64-dev wine wine32:i386 wine64 xvfb xauth x11-utils
imagemagick nsis osslsigncode openssl fonts-dejavu-core nginx curl
clang libclang-rt-14-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "deps: all packages present"
  exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "deps: missing packages:$missing (run 'make deps' as root)" >&2
  exit 1
fi
echo "deps: installing$missing"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q $missing
