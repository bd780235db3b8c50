#!/usr/bin/env bash
# The front-end's build and tests.
#   frontend.sh build    npm ci when the lock file changed, then the build into
#                        frontend/dist when a source changed
#   frontend.sh prepare  the same (the tests' set-up step)
#   frontend.sh unit     Vitest tables over src/lib and src/services
#   frontend.sh pages    page tests in headless Chromium
set -euo pipefail
fe="$(cd "$(dirname "$0")/../frontend" && pwd)"
cd "$fe"

stamp=node_modules/.pelvaro-installed

install_if_stale() {
  if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ] || [ package.json -nt "$stamp" ]; then
    echo "frontend: npm ci"
    npm ci --no-audit --no-fund --loglevel=error
    touch "$stamp"
  fi
}

build_if_stale() {
  if [ ! -f dist/index.html ] ||
     [ -n "$(find src public index.html vite.config.ts tsconfig.json tsconfig.app.json package-lock.json \
              -newer dist/index.html -print -quit 2>/dev/null)" ]; then
    echo "frontend: build"
    npm run --silent build
    touch dist/index.html
  fi
}

prepare() {
  exec 9>"$fe/.build.lock"
  flock 9
  install_if_stale
  build_if_stale
}

case "${1:-build}" in
  build | prepare) prepare ;;
  unit) npx vitest run --config vitest.unit.config.ts ;;
  pages) npx vitest run --config vitest.pages.config.ts ;;
  *) echo "kullanım: frontend.sh build|prepare|unit|pages" >&2; exit 2 ;;
esac
