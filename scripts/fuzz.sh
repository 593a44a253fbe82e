#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan), replays the committed
# regression inputs, then fuzzes each target for a bounded time.
# FUZZ_SECONDES sets the time per target (default: 120 s shared among the
# targets); OKAPIX_FUZZ_BUILD the build folder (default build-fuzz).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine"

build="${OKAPIX_FUZZ_BUILD:-build-fuzz}"
cibles=(fuzz_tete_http fuzz_corps_mutation fuzz_provenance_http fuzz_negociation_http fuzz_confirmation
        fuzz_etat_fichier)
secondes="${FUZZ_SECONDES:-$((120 / ${#cibles[@]}))}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ absent : fuzzing ignoré."
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOKAPIX_FUZZ=ON >/dev/null
# Build tools of the project run during the build; leaks there are not ours to judge.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j"$(nproc)" --target "${cibles[@]}"

echecs=0
for cible in "${cibles[@]}"; do
  nom="${cible#fuzz_}"
  programme="$build/host/fuzz/$cible"
  regressions="host/fuzz/regressions/$nom"
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $cible : entrées de régression"
    "$programme" "$regressions"/* || { echecs=1; continue; }
  fi
  echo "== $cible : ${secondes} s"
  travail="$(mktemp -d)"
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  if ! "$programme" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$travail/" "$travail" "host/fuzz/corpus/$nom"; then
    echecs=1
    mkdir -p "$regressions"
    for plantage in "$travail"/crash-* "$travail"/leak-* "$travail"/timeout-* "$travail"/oom-*; do
      [ -e "$plantage" ] && cp "$plantage" "$regressions/" && echo "Entrée fautive gardée : $regressions/$(basename "$plantage")"
    done
  fi
  rm -rf "$travail"
done
exit "$echecs"
