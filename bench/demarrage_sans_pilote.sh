#!/usr/bin/env bash
# Start-up without the driver, under Xvfb (build first; OKAPIX_BINAIRE chooses the executable).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine/ui"
exec timeout 900 xvfb-run -a npx vite-node ../bench/demarrage_sans_pilote.ts
