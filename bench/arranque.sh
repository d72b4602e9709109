#!/usr/bin/env bash
# Start-up of the host under Xvfb: window creation to the page's first
# animation frame, and process start to that frame. The first run is cold.
set -euo pipefail
cd "$(dirname "$0")/.."
# A state folder of its own: no recovery record of the user's is offered to
# the program measured, and none of its own is left among them.
XDG_STATE_HOME=$(mktemp -d -t veldorantika-estado-XXXXXX)
export XDG_STATE_HOME
trap 'rm -rf "$XDG_STATE_HOME"' EXIT
cmake --build build --target bench-arranque >/dev/null
for i in 1 2 3 4 5 6; do
  xvfb-run -a -s "-screen 0 1920x1080x24" build/bench-arranque 2>/dev/null
done
