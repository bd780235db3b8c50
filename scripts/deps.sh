#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libspdlog-dev libicu-dev
  libcpp-httplib-dev libcurl4-openssl-dev libasio-dev libzstd-dev libbrotli-dev
  libssl-dev libpugixml-dev libcups2-dev libboost1.74-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # wrk: the local API's load in bench/http_api_wrk.cpp.
  wrk
  cups faketime sqlite3 python3
  # xmllint: the invoice documents are validated against the UBL 2.1 schema.
  libxml2-utils
  # The desktop program and its window tests (a private X server, a session
  # bus, a window manager, WebKitWebDriver, screenshots).
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb openbox dbus-x11 webkit2gtk-driver xdotool x11-xserver-utils x11-utils imagemagick
  chromium
)
# Node and npm of any version (Debian's 18 will do) install the front-end's
# own Node.js 22 and npm (frontend/toolchain, see scripts/frontend.sh); a
# machine that already has a node of its own keeps it (the distribution's
# packages would conflict with it).
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
case "${1:-}" in
  --desktop) ;;  # the desktop packages are part of the list above
  # clang 14 cannot compile libstdc++ 12's <expected>; the fuzz build takes 16.
  --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Eksik paketler kuruluyor: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
