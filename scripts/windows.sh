#!/usr/bin/env bash
# Builds the Windows programs here with Debian's mingw-w64 cross-compiler:
#   scripts/windows.sh [build folder]   (default: build-windows)
# Targets built: okapix-folkora.exe (the window program), okapix-lan-serveur.exe
# and the host's test programs; with OKAPIX_WINDOWS_CIBLES="…" only those given. The embedded interface comes from
# OKAPIX_UI_DIST (default ui/dist, built by scripts/setup.sh). Build-time tools
# of the project run under Wine, in the prefix WINEPREFIX (default: a folder
# inside the build folder, made once). Ends by checking that every .exe built
# imports only Windows' own DLLs.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
construction="$(realpath -m "${1:-$racine/build-windows}")"
dist="$(realpath -m "${OKAPIX_UI_DIST:-$racine/ui/dist}")"
[ -f "$dist/index.html" ] || { echo "Interface construite introuvable : $dist/index.html (npm run build)." >&2; exit 1; }

# Brotli has no mingw package: its Debian source package is unpacked once into
# a cache, through apt's ordinary client with a private source list (the
# system's own apt configuration is left as it is).
cache="${OKAPIX_CACHE_SOURCES:-${XDG_CACHE_HOME:-$HOME/.cache}/okapix/sources}"
brotli="$cache/brotli"
if [ ! -f "$brotli/c/include/brotli/decode.h" ]; then
  echo "== Sources de brotli (paquet source Debian)"
  travail="$(mktemp -d)"
  trap 'rm -rf "$travail"' EXIT
  mkdir -p "$travail/listes/partial" "$travail/sources"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$travail/sources.list"
  apt_prive=(-q -o "Dir::Etc::SourceList=$travail/sources.list" -o "Dir::Etc::SourceParts=$travail/vide"
             -o "Dir::State::Lists=$travail/listes")
  apt-get "${apt_prive[@]}" update >/dev/null
  (cd "$travail/sources" && apt-get "${apt_prive[@]}" source brotli >/dev/null 2>&1)
  dossier="$(find "$travail/sources" -maxdepth 1 -mindepth 1 -type d -name 'brotli-*' | head -n 1)"
  [ -n "$dossier" ] || { echo "Paquet source brotli introuvable." >&2; exit 1; }
  mkdir -p "$cache"
  rm -rf "$brotli"
  mv "$dossier" "$brotli"
fi

export WINEPREFIX="${WINEPREFIX:-$construction/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== Préfixe Wine : $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

echo "== Configuration (mingw-w64) : $construction"
cmake -S "$racine" -B "$construction" \
  -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DOKAPIX_BROTLI_SOURCES="$brotli" \
  -DOKAPIX_UI_DIST="$dist" -DOKAPIX_WINEPREFIX="$WINEPREFIX" >/dev/null

read -r -a cibles <<<"${OKAPIX_WINDOWS_CIBLES:-okapix-folkora okapix-lan-serveur okapix_host_tests okapix_lan_tests okapix_signature_tests okapix_updates_controles_tests okapix_pont_http_tests}"
echo "== Construction : ${cibles[*]}"
cmake --build "$construction" -j"$(nproc)" --target "${cibles[@]}"

# Windows' own DLLs only: anything else would have to ship beside the program.
# The installer (scripts/installateur_windows.sh) is NSIS's program, not one built here.
systeme='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|ws2_32|bcrypt|winhttp|crypt32|iphlpapi|msvcrt|shlwapi|comdlg32|version|secur32|ntdll)\.dll$'
echec=0
while IFS= read -r -d '' exe; do
  while IFS= read -r dll; do
    if ! grep -qiE "$systeme" <<<"$dll"; then
      echo "$(basename "$exe") importe $dll, qui n’est pas une DLL de Windows." >&2
      echec=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done < <(find "$construction" -maxdepth 3 -path "$WINEPREFIX" -prune -o -name '*.exe' ! -name '*-Setup.exe' -print0)
((echec == 0)) || exit 1
echo "== Programmes Windows prêts dans $construction"
