#!/usr/bin/env bash
# Runs the Windows build (scripts/windows.sh) under Wine:
#   scripts/windows-tests.sh [build folder]   (default: build-windows)
# each GoogleTest program of portable code once, then the LAN server round
# driven from Linux over loopback (scripts/windows-lan-wine.mjs). Uses the
# build's Wine prefix (WINEPREFIX, default: the build folder's own). Ends with
# "N passed, N failed" over the programs and the round; non-zero on a failure.
set -uo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
construction="$(realpath -m "${1:-$racine/build-windows}")"
export WINEPREFIX="${WINEPREFIX:-$construction/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
[ -f "$WINEPREFIX/system.reg" ] || { echo "Préfixe Wine absent : $WINEPREFIX (scripts/windows.sh le crée)." >&2; exit 1; }
cd "$racine"

reussis=0
echoues=0
etape() {
  local nom="$1"; shift
  echo "== $nom"
  if "$@"; then reussis=$((reussis + 1)); else echoues=$((echoues + 1)); echo "ÉCHEC : $nom"; fi
}

# OKAPIX_WINDOWS_PROGRAMMES_TESTS: the test programs to run (default: every
# suite of portable code; empty: none).
read -r -a programmes <<<"${OKAPIX_WINDOWS_PROGRAMMES_TESTS-okapix_host_tests okapix_lan_tests okapix_signature_tests okapix_updates_controles_tests okapix_pont_http_tests}"
for programme in "${programmes[@]}"; do
  exe="$construction/host/tests/$programme.exe"
  if [ ! -f "$exe" ]; then
    echo "Programme absent : $exe" >&2
    echoues=$((echoues + 1))
    continue
  fi
  etape "$programme.exe (Wine)" timeout 900 wine "$exe" --gtest_brief=1
done

# The server-only program through a wrapper, as the Linux client starts it.
enveloppe="$(mktemp)"
trap 'rm -f "$enveloppe"' EXIT
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$construction/host/okapix-lan-serveur.exe" >"$enveloppe"
chmod +x "$enveloppe"
etape "Serveur Wi-Fi Windows sous Wine, client Linux" \
  env OKAPIX_LAN_SERVEUR="$enveloppe" OKAPIX_CHEMINS_WINE=1 timeout 300 node scripts/windows-lan-wine.mjs

wineserver -k 2>/dev/null || true
echo "Windows (Wine): $reussis passed, $echoues failed"
((echoues == 0))
