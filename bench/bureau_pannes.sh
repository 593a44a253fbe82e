#!/usr/bin/env bash
# Faults on the whole desktop application while collaborators send changes (build first;
# OKAPIX_BINAIRE chooses the executable, PANNES the number of kills).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine/ui"
# -noreset: the X server would otherwise reset when its last client leaves (at each kill).
exec timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" npx vite-node ../bench/bureau_pannes.ts
