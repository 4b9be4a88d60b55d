#!/bin/sh
# Installs the Debian 12 packages Lexorin needs to build, run and test.
# Does nothing when they are all there already.
set -e
PKGS="build-essential cmake pkg-config libwxgtk3.2-dev libsqlite3-dev libmpg123-dev libsdl2-dev
nlohmann-json3-dev libgtest-dev xvfb xauth imagemagick lame mpg123 sqlite3 zip unzip desktop-file-utils
flite sox fonts-dejavu-core tzdata
libfftw3-dev librubberband-dev libsamplerate0-dev libsndfile1-dev libespeak-ng-dev espeak-ng-data libmp3lame-dev zlib1g-dev libdeflate-dev mueller7-dict
clang libclang-rt-14-dev
libgtk-3-dev appstream lintian man-db groff-base dpkg-dev
gettext wx3.2-i18n"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
