#!/usr/bin/env bash
# Builds everything and runs every test layer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/preparar.sh

echo "== tipos (JSDoc, checkJs)"
npx tsc -p tsconfig.json

echo "== pruebas de la interfaz (node --test)"
node --test tests/ui/

echo "== pruebas en el navegador (Playwright + Chromium)"
node --test --test-concurrency=1 tests/navegador/

echo "== pruebas del anfitrión (GoogleTest, CTest bajo Xvfb)"
(cd build && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure)
