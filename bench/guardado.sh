#!/usr/bin/env bash
# The host's main loop while the save command receives bodies of 20, 200 and
# 500 MB, under Xvfb; three runs.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target bench-guardado >/dev/null
for i in 1 2 3; do
  xvfb-run -a -s "-screen 0 1920x1080x24" build/bench-guardado 2>/dev/null
done
