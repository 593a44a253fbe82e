#!/usr/bin/env bash
# Sets up everything a fresh Debian 12 lacks, builds, then runs the application.
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$racine"
bash scripts/setup.sh
port="${PORT:-4173}"
echo "Interface servie sur http://127.0.0.1:${port}/ (Ctrl+C pour arrêter)"
cd ui && exec npx vite preview --host 127.0.0.1 --port "$port" --strictPort
