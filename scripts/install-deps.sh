#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Narvo needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential g++ cmake ninja-build ccache mold pkg-config git
  # UI and media
  libgtk-3-dev libgtkmm-3.0-dev libepoxy-dev libmpv-dev libfontconfig-dev
  # network, storage, parsing
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev nlohmann-json3-dev libsimdjson-dev
  libssl-dev libsecret-1-dev libicu-dev libxml2-dev libmd4c-dev libmd4c-html0-dev
  libqrencode-dev zbar-tools libpcre2-dev zlib1g-dev libdeflate-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools
  libbenchmark-dev valgrind imagemagick x11-utils libgl1-mesa-dri openbox
  desktop-file-utils wmctrl xdotool openssl curl
  # the SQLite mirror benchmark's baseline (the sqlite3 program)
  sqlite3
  # test media made at test time, and the player benchmark's baseline
  ffmpeg mpv
  # fuzz targets (tests/fuzz): clang 14 with libFuzzer and the sanitizer runtimes
  clang-14 libfuzzer-14-dev
  # fonts: the theme's Roboto, the icon font, DejaVu as the fallback (Latin, Greek, Cyrillic,
  # Hebrew, Arabic; Lateef for Urdu's letters), and the other scripts of the interface languages and of catalogue titles:
  # Chinese, Japanese and Korean, Devanagari, Bengali, Gurmukhi, Telugu, Tamil, Thai, colour emoji
  fonts-dejavu-core fonts-material-design-icons-iconfont fonts-roboto-unhinted
  fonts-noto-cjk fonts-lohit-deva fonts-lohit-beng-bengali fonts-lohit-guru fonts-lohit-telu
  fonts-lohit-taml fonts-tlwg-loma fonts-sil-lateef fonts-noto-color-emoji
  # the tool that unpacks the WOFF2 icon faces fetched with npm (scripts/npm)
  woff2
)
# Debian's npm, unless an npm is there already (Node.js packages that bring their own).
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# npm packages of the build, pinned by scripts/npm/package-lock.json, into scripts/npm/node_modules.
npm_packages() {
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/npm"
  if [ ! -f "$dir/node_modules/material-icons/iconfont/material-icons-outlined.woff2" ]; then
    echo "install-deps: npm packages into $dir"
    npm ci --prefix "$dir" --no-audit --no-fund
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  npm_packages
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
npm_packages
echo "install-deps: done"
