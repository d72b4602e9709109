#!/usr/bin/env bash
# Set-up shared by the two commands of the README: Debian packages, the
# interface's npm tools, and the build (host and built-in documents).
set -euo pipefail
cd "$(dirname "$0")/.."

paquetes=$(grep -v -E '^\s*(#|$)' tools/paquetes-debian.txt)
faltan=$(dpkg-query -W -f='${Status} ${Package}\n' $paquetes 2>/dev/null | awk '$3 != "installed" {print $4}' || true)
faltan="$faltan $(for p in $paquetes; do dpkg-query -W "$p" >/dev/null 2>&1 || echo "$p"; done)"
if [ -n "${faltan// /}" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $paquetes
fi

# The Turkish and Lithuanian locales, whose case rules the host's tests check
# it does not follow (a few seconds, once).
for idioma in tr_TR lt_LT; do
  if ! locale -a | grep -qx "$idioma.utf8"; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo localedef -i "$idioma" -c -f UTF-8 "$idioma.UTF-8" ||
      echo "aviso: no se pudo generar $idioma.UTF-8; la prueba que lo usa se omitirá" >&2
  fi
done

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
