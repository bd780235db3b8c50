#!/usr/bin/env bash
# Runs a command as on a Debian 12 whose only node is the distribution's own
# Node.js 18 with its npm, whatever node this machine has: the Debian packages
# (nodejs 18, npm and what they need) are downloaded and unpacked into a
# folder, laid over /usr in a private mount namespace, and the command runs
# there. The machine's own /usr is not changed.
#   debian_node18.sh COMMAND [ARG...]
# The packages are kept in $PELVARO_DEBIAN_NODE_DIR (default
# /var/cache/pelvaro-debian-node18) and fetched again only when missing.
set -euo pipefail
[ $# -gt 0 ] || { echo "kullanım: debian_node18.sh KOMUT [ARGÜMAN...]" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then exec sudo -E "$0" "$@"; fi

dir="${PELVARO_DEBIAN_NODE_DIR:-/var/cache/pelvaro-debian-node18}"
root="$dir/root"

debian_node18_version() {
  apt-cache madison nodejs | awk '$3 ~ /^18\./ && /debian/ {print $3; exit}'
}

if [ ! -f "$root/.complete" ]; then
  version="$(debian_node18_version)"
  if [ -z "$version" ]; then
    apt-get update -qq
    version="$(debian_node18_version)"
  fi
  [ -n "$version" ] || { echo "debian_node18: Debian'ın nodejs 18 paketi bulunamadı" >&2; exit 1; }
  rm -rf "$root" "$dir/archives"
  mkdir -p "$dir/archives/partial" "$root"
  # What installing Debian's nodejs and npm here would bring, downloaded only.
  apt-get install -qq --download-only --allow-downgrades -y --no-install-recommends \
    -o Dir::Cache::Archives="$dir/archives" "nodejs=$version" npm >/dev/null
  # Nothing to unpack where Debian's nodejs 18 and npm are the ones installed.
  shopt -s nullglob
  for deb in "$dir"/archives/*.deb; do dpkg -x "$deb" "$root"; done
  shopt -u nullglob
  rm -rf "$dir/archives"
  touch "$root/.complete"
fi
[ -d "$root/usr" ] || mkdir -p "$root/usr"

exec unshare -m -- sh -c 'mount -t overlay overlay -o lowerdir="$1/usr":/usr /usr && shift && exec "$@"' \
  debian_node18 "$root" "$@"
