#!/usr/bin/env bash
# Screenshot of the real program's main window under a virtual X display, for
# checking the theme by eye (fonts, emoji, colours as the web view draws them).
#   bash tools/captura-ventana.sh [salida.png] [ejecutable]
# Needs xvfb-run, xdotool and ImageMagick's import (tools/paquetes-debian.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
salida=$(realpath -m "${1:-build/captura-ventana.png}")
programa=$(realpath "${2:-build/veldorantika-print}")

if [[ "${VELDORANTIKA_EN_XVFB:-}" != 1 ]]; then
  # A state folder of its own: no recovery record of the user's is offered in the picture.
  estado=$(mktemp -d -t veldorantika-estado-XXXXXX)
  trap 'rm -rf "$estado"' EXIT
  env VELDORANTIKA_EN_XVFB=1 XDG_STATE_HOME="$estado" xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$salida" "$programa"
  exit
fi

GDK_BACKEND=x11 "$programa" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

ventana=""
for _ in $(seq 1 60); do
  ventana=$(xdotool search --onlyvisible --name "VELDORANTIKA" 2>/dev/null | head -n 1 || true)
  [[ -n "$ventana" ]] && break
  sleep 0.5
done
if [[ -z "$ventana" ]]; then
  echo "la ventana del programa no apareció" >&2
  exit 1
fi
# Time for the page to load, lay out and draw its first frame.
sleep 4
import -window "$ventana" "$salida"
echo "captura: $salida ($(identify -format '%wx%h' "$salida"))"
