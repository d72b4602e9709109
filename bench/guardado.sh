#!/usr/bin/env bash
# The host's main loop while the save command receives bodies of 20, 200 and
# 500 MB, under Xvfb; three runs.
set -euo pipefail
cd "$(dirname "$0")/.."
# A state folder of its own: no recovery record of the user's is offered to
# the program measured, and none of its own is left among them.
XDG_STATE_HOME=$(mktemp -d -t veldorantika-estado-XXXXXX)
export XDG_STATE_HOME
trap 'rm -rf "$XDG_STATE_HOME"' EXIT
cmake --build build --target bench-guardado >/dev/null
for i in 1 2 3; do
  xvfb-run -a -s "-screen 0 1920x1080x24" build/bench-guardado 2>/dev/null
done
