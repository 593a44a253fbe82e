#!/usr/bin/env bash
# Sets up everything a fresh Debian 12 lacks, builds, then runs every test layer.
# Each runner prints its own summary; the script ends non-zero if any failed.
set -uo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$racine"

bash scripts/setup.sh || { echo "Échec de la préparation." >&2; exit 1; }

echecs=()
etape() {
  local nom="$1"; shift
  echo
  echo "==== $nom"
  if ! "$@"; then echecs+=("$nom"); fi
}

etape "ESLint" bash -c 'cd ui && npx eslint .'
etape "Couches de l'interface" node ui/outils/couches.mjs
etape "TypeScript" bash -c 'cd ui && npx tsc --noEmit -p tsconfig.json'
etape "Vitest" bash -c 'cd ui && npx vitest run'
etape "C++ (CTest)" ctest --test-dir build --output-on-failure
etape "Paquet Debian (dpkg-deb, lintian, AppStream, menu)" bash scripts/verifier-paquet.sh
# A fresh Debian 12 by debootstrap, the package installed from the mirror, used, purged.
if [ "${OKAPIX_TEST_INSTALLATION:-0}" = 1 ]; then
  etape "Installation du paquet (Debian 12 neuf)" bash -c 'bash scripts/test-installation.sh build-paquet/okapix-folkora_*_amd64.deb'
fi
if command -v clang++ >/dev/null 2>&1; then
  etape "Fuzzing (libFuzzer, ASan/UBSan)" timeout 1800 bash scripts/fuzz.sh
fi
etape "Bureau (WebKitWebDriver, fenêtre navigateur Chromium + Xvfb)" bash -c \
  'cd ui && timeout 1200 xvfb-run -a npx vitest run --config e2e/desktop/vitest.config.ts'
# The Windows programs and the host's suites of portable code, cross-built with
# mingw-w64 and run under Wine (a prefix made once in the build folder); then the
# installer built, installed, used from Linux over loopback and uninstalled.
etape "Windows (mingw-w64 + Wine, installeur)" bash -c \
  'timeout 2400 bash scripts/windows.sh build-windows &&
   timeout 1200 bash scripts/windows-tests.sh build-windows &&
   timeout 300 bash scripts/installateur_windows.sh build-windows >/dev/null &&
   timeout 900 bash scripts/test-installateur-windows.sh build-windows'
if compgen -G "ui/e2e/*.e2e.ts" >/dev/null; then
  # A free loopback port, so a preview left running elsewhere cannot block the run.
  export OKAPIX_E2E_PORT="$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
  etape "Playwright (Chromium)" bash -c 'cd ui && npx playwright test'
fi

echo
if ((${#echecs[@]})); then
  echo "ÉCHEC : ${echecs[*]}"
  exit 1
fi
echo "Tous les tests sont passés."
