#!/usr/bin/env bash
# LAN server benchmark: wrk on loopback against the server-only program holding
# 5 x 2,000 records; /api/wifi/info and an authenticated /api/wifi/snapshot at 1
# and 50 connections; nginx serving a static file of the snapshot's size in the
# same run, as the figure to compare with. Prints a table; never pass/fail.
# DUREE (default 10s) per run; OKAPIX_BENCH_BUILD the build folder (build-bench).
set -euo pipefail
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$racine"
duree="${DUREE:-10s}"
build="${OKAPIX_BENCH_BUILD:-build-bench}"

# Benchmark-only tools, never needed to build or test the application.
manquants=()
for p in wrk nginx-light; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if ((${#manquants[@]})); then
  echo "== Installation pour le banc d'essai : ${manquants[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # No service start from the package scripts: the benchmark runs its own nginx.
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
  apt-get install -y -qq --no-install-recommends "${manquants[@]}" >/dev/null
  rm -f /usr/sbin/policy-rc.d
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target okapix-lan-serveur >/dev/null

travail="$(mktemp -d)"
pids=()
nettoyer() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$travail"
}
trap nettoyer EXIT

port_libre() { node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'; }

node bench/lan_snapshot.mjs "$travail/instantane.json" 2000
port="$(port_libre)"
mkfifo "$travail/commandes"
"$build/host/okapix-lan-serveur" --port "$port" --instantane "$travail/instantane.json" \
  --etat "$travail/etat" --boucle-locale < "$travail/commandes" > "$travail/sortie" &
pids+=($!)
exec 3>"$travail/commandes"  # keeps the server's input open
for _ in $(seq 50); do grep -q actif "$travail/sortie" 2>/dev/null && break; sleep 0.1; done
base="http://127.0.0.1:$port"

jeton="$(node -e '
  fetch(process.argv[1] + "/api/wifi/login", {method: "POST", body: JSON.stringify({identifiant: "bench", pin_hash_hex: "bench"})})
    .then(r => r.json()).then(j => console.log(j.token))' "$base")"
mkdir -p "$travail/www"
node -e '
  fetch(process.argv[1] + "/api/wifi/snapshot", {headers: {Authorization: "Bearer " + process.argv[2]}})
    .then(r => r.arrayBuffer()).then(b => require("fs").writeFileSync(process.argv[3], Buffer.from(b)))' \
  "$base" "$jeton" "$travail/www/snapshot.json"
taille="$(stat -c %s "$travail/www/snapshot.json")"
# nginx's workers drop root: they must be able to read the file.
chmod 755 "$travail" "$travail/www"
chmod 644 "$travail/www/snapshot.json"

port_nginx="$(port_libre)"
mkdir -p "$travail/nginx"
cat > "$travail/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $travail/nginx/nginx.pid;
error_log $travail/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $travail/nginx;
  proxy_temp_path $travail/nginx;
  fastcgi_temp_path $travail/nginx;
  uwsgi_temp_path $travail/nginx;
  scgi_temp_path $travail/nginx;
  server {
    listen 127.0.0.1:$port_nginx;
    root $travail/www;
    add_header Cache-Control no-store;
  }
}
CONF
nginx -c "$travail/nginx/nginx.conf" -p "$travail/nginx" &
pids+=($!)
sleep 0.5

echo
echo "Instantané : 5 x 2000 fiches, réponse de $taille octets ; $(nproc) cœurs ; $duree par mesure."
echo
printf '| %-44s | %5s | %10s | %9s |\n' "Cible" "Conn." "Requêtes/s" "p99"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------" "-------" "------------" "-----------"
# One wrk run: requests/s and p99 latency.
run() {
  local label="$1" connexions="$2" url="$3"; shift 3
  local fils=$((connexions < 2 ? 1 : 2))
  local sortie rps p99
  sortie="$(wrk -t"$fils" -c"$connexions" -d"$duree" --latency "$@" "$url")"
  rps="$(awk '/Requests\/sec/ {print $2}' <<<"$sortie")"
  p99="$(awk '$1 == "99%" {print $2}' <<<"$sortie")"
  local non2xx
  non2xx="$(awk '/Non-2xx/ {print $NF}' <<<"$sortie")"
  printf '| %-44s | %5s | %10s | %9s |%s\n' "$label" "$connexions" "$rps" "$p99" "${non2xx:+ non-2xx: $non2xx}"
}
for c in 1 50; do
  run "OKAPIX /api/wifi/info" "$c" "$base/api/wifi/info"
  run "OKAPIX /api/wifi/snapshot (authentifié)" "$c" "$base/api/wifi/snapshot" -H "Authorization: Bearer $jeton"
  run "nginx fichier statique (keep-alive)" "$c" "http://127.0.0.1:$port_nginx/snapshot.json"
  run "nginx fichier statique (Connection: close)" "$c" "http://127.0.0.1:$port_nginx/snapshot.json" \
    -H "Connection: close"
done
echo "arreter" >&3
