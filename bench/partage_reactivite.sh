#!/usr/bin/env bash
# Responsiveness of the main device's page while Wi-Fi sharing runs at 5 × 10,000 records,
# under Xvfb (build first; OKAPIX_BINAIRE chooses the executable).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine/ui"
# -noreset: the server would otherwise reset when its last client leaves, and refuse the
# next run that connects meanwhile.
exec timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" npx vite-node ../bench/partage_reactivite.ts
