#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root and checks that the
# program, the desktop entry, the metainfo and every icon are where the desktop
# looks for them, and that the package depends on the real runtime packages.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

(cd "$build" && cpack -G DEB -B "$tmp/salida" >/dev/null)
deb=$(ls "$tmp"/salida/*.deb)
dpkg-deb -x "$deb" "$tmp/raiz"

faltan=0
for f in usr/bin/veldorantika-print \
         usr/share/applications/com.veldorantika.print.desktop \
         usr/share/metainfo/com.veldorantika.print.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/com.veldorantika.print.svg; do
  [ -e "$tmp/raiz/$f" ] || { echo "falta $f"; faltan=1; }
done
for n in 16 24 32 48 64 256; do
  png="$tmp/raiz/usr/share/icons/hicolor/${n}x${n}/apps/com.veldorantika.print.png"
  if [ -e "$png" ]; then
    python3 - "$png" "$n" <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
w, h = struct.unpack(">II", d[16:24])
n = int(sys.argv[2])
assert (w, h, d[24], d[25]) == (n, n, 8, 6), f"{sys.argv[1]}: {w}x{h} profundidad {d[24]} tipo {d[25]}"
PY
  else
    echo "falta el icono de ${n}x${n}"; faltan=1
  fi
done
[ -x "$tmp/raiz/usr/bin/veldorantika-print" ] || { echo "el programa no es ejecutable"; faltan=1; }

depende=$(dpkg-deb -f "$deb" Depends)
for p in libgtk-4-1 libwebkitgtk-6.0-4 fonts-noto-color-emoji; do
  case ", $depende," in *", $p,"*|*", $p "*) ;; *) echo "no depende de $p: $depende"; faltan=1 ;; esac
done
[ "$(dpkg-deb -f "$deb" Version)" = "0.1.0" ] || { echo "versión del paquete incorrecta"; faltan=1; }
desktop-file-validate "$tmp/raiz/usr/share/applications/com.veldorantika.print.desktop"

exit $faltan
