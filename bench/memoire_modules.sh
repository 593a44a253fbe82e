#!/usr/bin/env bash
# Memory with 5 × 10,000 records after opening each module, under Xvfb (build first;
# OKAPIX_BINAIRE chooses the executable).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine/ui"
exec timeout 900 xvfb-run -a npx vite-node ../bench/memoire_modules.ts
