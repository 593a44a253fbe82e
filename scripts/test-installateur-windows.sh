#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own made for this run:
#   scripts/test-installateur-windows.sh [build folder]   (default: build-windows)
# after scripts/windows.sh (the programs) and scripts/installateur_windows.sh
# (the installer) built into that folder. Checks that the silent install puts
# the programs built there, the icon, the uninstaller, the Start menu and
# desktop shortcuts and the uninstall entry in place; that the installed
# okapix-folkora.exe is a GUI program, prints its French help and, with no
# Edge nor Chrome (Wine has neither) or its port taken, stops with the French
# reason instead of crashing; that the installed okapix-lan-serveur.exe (and
# okapix-folkora.exe --serveur-seul) answers /api/wifi/info over loopback and
# goes through a sign-in, a change and the pulls (scripts/windows-lan-wine.mjs);
# that /SANSBUREAU leaves out the desktop shortcut; that the silent uninstaller
# removes all of it and leaves the user's data (the application's folder in
# LOCALAPPDATA and Documents) as it was.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
construction="$(realpath -m "${1:-$racine/build-windows}")"
version="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$racine/ui/package.json")"
installateur="$construction/OKAPIX-Folkora-Pro-$version-Setup.exe"
[ -f "$installateur" ] || { echo "Installeur introuvable : $installateur (scripts/installateur_windows.sh)." >&2; exit 1; }

travail="$(mktemp -d)"
serveur_pid=""
ecoute_pid=""
boite_pid=""
# A server that ended early must not end this script when told to stop.
trap '' PIPE
nettoyer() {
  [ -n "$serveur_pid" ] && kill "$serveur_pid" 2>/dev/null || true
  [ -n "$ecoute_pid" ] && kill "$ecoute_pid" 2>/dev/null || true
  [ -n "$boite_pid" ] && kill "$boite_pid" 2>/dev/null || true
  WINEPREFIX="$travail/prefixe" wineserver -k 2>/dev/null || true
  rm -rf "$travail"
}
trap nettoyer EXIT
# A home and a prefix of the run's own: Wine links the prefix's Desktop and
# Documents into HOME, and its menu builder writes launchers there.
export HOME="$travail/maison" WINEPREFIX="$travail/prefixe" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$HOME"
echo "== Préfixe Wine"
wineboot -i >/dev/null 2>&1
wineserver -w
utilisateur="$WINEPREFIX/drive_c/users/$(id -un)"
for dossier in Desktop Documents; do
  if [ -L "$utilisateur/$dossier" ]; then rm "$utilisateur/$dossier"; mkdir "$utilisateur/$dossier"; fi
done

echecs=0
verifier() {  # verifier "what" command...
  local quoi="$1"; shift
  if "$@"; then echo "  ok : $quoi"; else echo "  ÉCHEC : $quoi" >&2; echecs=$((echecs + 1)); fi
}

programmes="$utilisateur/AppData/Local/Programs/OKAPIX Folkora Pro"
menu="$utilisateur/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/OKAPIX Folkora Pro.lnk"
bureau="$utilisateur/Desktop/OKAPIX Folkora Pro.lnk"
cle='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OKAPIX Folkora Pro'

# The user's data, there before the install as after an earlier version's use.
donnees=("$utilisateur/AppData/Local/OKAPIX/com.okapix.folkora/etat-partage.json"
         "$utilisateur/AppData/Local/OKAPIX/com.okapix.folkora/fenetre/Default/IndexedDB/donnees.bin"
         "$utilisateur/Documents/OKAPIX Folkora Pro/Fiche danseur.pdf")
for f in "${donnees[@]}"; do
  mkdir -p "$(dirname "$f")"
  head -c 4096 /dev/urandom >"$f"
done
empreintes_avant="$(sha256sum "${donnees[@]}")"

# Whether a shortcut names the installed program (the target path is stored in
# the .lnk as UTF-16 or as 8-bit text, depending on the writer).
raccourci_vers_programme() {
  python3 - "$1" <<'PY'
import sys
octets = open(sys.argv[1], "rb").read()
cible = "OKAPIX Folkora Pro\\okapix-folkora.exe"
sys.exit(0 if cible.encode("utf-16-le") in octets or cible.encode() in octets else 1)
PY
}
entree_desinstallation() { wine reg query "$cle" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n {print $3}'; }

echo "== Installation silencieuse"
wine "$installateur" /S
wineserver -w
verifier "okapix-folkora.exe installé, identique au programme construit" \
  cmp -s "$programmes/okapix-folkora.exe" "$construction/okapix-folkora.exe"
verifier "okapix-lan-serveur.exe installé, identique au programme construit" \
  cmp -s "$programmes/okapix-lan-serveur.exe" "$construction/host/okapix-lan-serveur.exe"
verifier "icône installée" test -s "$programmes/okapix-folkora.ico"
verifier "désinstalleur installé" test -s "$programmes/desinstaller.exe"
verifier "raccourci du menu Démarrer vers le programme" raccourci_vers_programme "$menu"
verifier "raccourci du Bureau vers le programme" raccourci_vers_programme "$bureau"
verifier "entrée de désinstallation à la version $version" test "$(entree_desinstallation DisplayVersion)" = "$version"

echo "== Le programme installé"
verifier "okapix-folkora.exe est un programme graphique (aucune console ne s'ouvre)" \
  bash -c 'x86_64-w64-mingw32-objdump -p "$1" | grep -qE "^Subsystem[[:space:]]+0+2[[:space:]]"' _ "$programmes/okapix-folkora.exe"
# No display for the runs below: a message box cannot wait for a click
# there, and the reason is read from the error output.
sans_affichage=(env -u DISPLAY -u WAYLAND_DISPLAY timeout 120)
aide="$("${sans_affichage[@]}" wine "$programmes/okapix-folkora.exe" --help 2>&1 | tr -d '\r' || true)"
verifier "--help affiche l'aide en français" grep -q "^Usage : okapix-folkora" <<<"$aide"
verifier "l'aide donne les dossiers de Windows" grep -qF 'Données : %LOCALAPPDATA%\OKAPIX\com.okapix.folkora' <<<"$aide"
# A port of its own (0: a free one), so that a window left open elsewhere on
# this machine cannot answer for it.
code=0
sortie="$("${sans_affichage[@]}" wine "$programmes/okapix-folkora.exe" --fenetre-navigateur --port 0 2>&1 | tr -d '\r')" || code=$?
verifier "sans Edge ni Chrome : arrêt avec le code 1 (code $code)" test "$code" -eq 1
verifier "sans Edge ni Chrome : la raison en français" \
  grep -qF "Erreur au démarrage de l'application OKAPIX : aucun navigateur compatible trouvé (Microsoft Edge ou Google Chrome)" <<<"$sortie"
[ "$code" -eq 1 ] || printf '%s\n' "$sortie" >&2
# With a display (a virtual one), the same reason shows in a message box:
# Wine traces its text; the box, left waiting for a click, is then ended with
# the prefix's processes.
boite="$travail/boite.log"
xvfb-run -a env WINEDEBUG=-all,+msgbox wine "$programmes/okapix-folkora.exe" --fenetre-navigateur --port 0 \
  >"$boite" 2>&1 &
boite_pid=$!
for _ in $(seq 1 600); do
  grep -q 'MSGBOX_OnInit' "$boite" && break
  kill -0 "$boite_pid" 2>/dev/null || break
  sleep 0.1
done
verifier "sans Edge ni Chrome : la raison dans une boîte de message" \
  grep -qF 'MSGBOX_OnInit L"Erreur au d\00e9marrage de l'"'"'application OKAPIX : aucun navigateur compatible' "$boite"
wineserver -k 2>/dev/null || true
wait "$boite_pid" 2>/dev/null || true
boite_pid=""
# The window's port held by a Linux listener on the loopback.
port_pris="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')"
python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
time.sleep(600)
' "$port_pris" &
ecoute_pid=$!
for _ in $(seq 1 100); do
  python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$port_pris" 2>/dev/null && break
  sleep 0.1
done
code=0
sortie="$("${sans_affichage[@]}" wine "$programmes/okapix-folkora.exe" --fenetre-navigateur --port "$port_pris" 2>&1 | tr -d '\r')" || code=$?
verifier "port de la fenêtre pris : arrêt avec le code 1 (code $code)" test "$code" -eq 1
verifier "port de la fenêtre pris : la raison en français" \
  grep -qF "l'adresse de la fenêtre, 127.0.0.1:$port_pris, est déjà prise" <<<"$sortie"
[ "$code" -eq 1 ] || printf '%s\n' "$sortie" >&2
kill "$ecoute_pid" 2>/dev/null || true
wait "$ecoute_pid" 2>/dev/null || true
ecoute_pid=""

echo "== Le serveur installé répond sur la boucle locale"
# The snapshot the page would hand over: the application's name and version
# come from it.
node --input-type=module -e '
import { instantane } from "'"$racine"'/bench/lan_snapshot.mjs";
const s = instantane(1);
s.app_version = process.argv[1];
process.stdout.write(JSON.stringify(s));
' "$version" >"$travail/instantane.json"
tube="$travail/commandes"
mkfifo "$tube"
wine "$programmes/okapix-lan-serveur.exe" --serveur-seul --boucle-locale --port 0 \
  --instantane "Z:${travail//\//\\}\\instantane.json" \
  --etat 'C:\users\'"$(id -un)"'\AppData\Local\OKAPIX\serveur-test' <"$tube" >"$travail/serveur.log" 2>&1 &
serveur_pid=$!
exec 3>"$tube"
# The state line is the first thing the server writes: wait for it (bounded).
port=""
for _ in $(seq 1 600); do
  port="$(python3 -c '
import json, sys
for ligne in open(sys.argv[1], encoding="utf-8", errors="replace"):
    ligne = ligne.strip()
    if ligne.startswith("{"):
        etat = json.loads(ligne)
        print(etat.get("port") or "")
        break
' "$travail/serveur.log" 2>/dev/null || true)"
  [ -n "$port" ] && break
  kill -0 "$serveur_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  verifier "le serveur installé démarre" false
  cat "$travail/serveur.log" >&2
else
  info="$(curl --silent --show-error --max-time 20 "http://127.0.0.1:$port/api/wifi/info" || true)"
  verifier "/api/wifi/info : serveur principal d'OKAPIX Folkora Pro $version" python3 -c '
import json, sys
info = json.loads(sys.argv[1])
sys.exit(0 if info.get("mode_principal") is True and info.get("app_nom") == "OKAPIX Folkora Pro"
         and info.get("app_version") == sys.argv[2] and info.get("structure_nom") == "Troupe Lokolé" else 1)
' "$info" "$version"
  echo "  /api/wifi/info : $info"
fi
echo arreter 2>/dev/null >&3 || true
exec 3>&-
wait "$serveur_pid" || true
serveur_pid=""

# A collaborator's round against each installed program in its server mode,
# started through a wrapper as the Linux client starts a server.
for programme in "okapix-lan-serveur.exe" "okapix-folkora.exe --serveur-seul"; do
  enveloppe="$travail/enveloppe-${programme%%.exe*}"
  printf '#!/bin/sh\nexec wine "%s" %s "$@"\n' "$programmes/${programme%% *}" "${programme#*.exe}" >"$enveloppe"
  chmod +x "$enveloppe"
  verifier "$programme installé : connexion, modification, tirages (windows-lan-wine.mjs)" \
    env OKAPIX_LAN_SERVEUR="$enveloppe" OKAPIX_CHEMINS_WINE=1 timeout 300 node "$racine/scripts/windows-lan-wine.mjs"
done

echo "== Désinstallation silencieuse"
wine "$programmes/desinstaller.exe" /S
wineserver -w
verifier "dossier du programme retiré" test ! -e "$programmes"
verifier "raccourci du menu Démarrer retiré" test ! -e "$menu"
verifier "raccourci du Bureau retiré" test ! -e "$bureau"
verifier "entrée de désinstallation retirée" test -z "$(entree_desinstallation DisplayVersion)"
verifier "données de l'utilisateur intactes" test "$(sha256sum "${donnees[@]}" 2>&1)" = "$empreintes_avant"

echo "== Installation silencieuse sans raccourci sur le Bureau (/SANSBUREAU)"
wine "$installateur" /S /SANSBUREAU
wineserver -w
verifier "programme installé" test -s "$programmes/okapix-folkora.exe"
verifier "raccourci du menu Démarrer présent" raccourci_vers_programme "$menu"
verifier "pas de raccourci sur le Bureau" test ! -e "$bureau"

if ((echecs)); then
  echo "Installeur Windows : $echecs contrôle(s) en échec." >&2
  exit 1
fi
echo "Installeur Windows : tous les contrôles sont passés."
