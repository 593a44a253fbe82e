#!/usr/bin/env bash
# Sets up everything a fresh Debian 12 lacks, builds, then runs the application.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$racine"
bash scripts/setup.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Affichage détecté : ouverture de la fenêtre OKAPIX Folkora Pro."
  exec build/okapix-folkora
fi
# No display: the same embedded interface, served on 127.0.0.1 for a browser.
echo "Aucun affichage (ni DISPLAY ni WAYLAND_DISPLAY) : l'interface est servie pour un navigateur, sans fenêtre."
exec build/okapix-folkora --navigateur --port "${PORT:-4173}"
