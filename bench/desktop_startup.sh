#!/usr/bin/env bash
# Runs the desktop start-up benchmark under Xvfb (build first: cmake --build build).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine/ui"
exec timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" npx vite-node ../bench/desktop_startup.ts
