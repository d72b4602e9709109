#!/usr/bin/env bash
# The Windows resource script compiles with the MinGW resource compiler, the
# compiled record holds the version strings and the icon group 32512, and the
# .ico holds the six sizes in 32-bit colour.
set -euo pipefail
dir=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

x86_64-w64-mingw32-windres --preprocessor=cpp -I "$dir" "$dir/veldorantika-print.rc" -O coff -o "$tmp/recursos.o"
x86_64-w64-mingw32-windres -i "$tmp/recursos.o" -O rc -o "$tmp/recursos.rc"

grep -q '^32512 14 /\* RT_GROUP_ICON \*/' "$tmp/recursos.rc" || { echo "falta el grupo de iconos 32512"; exit 1; }
for texto in 'VALUE "ProductName", "VELDORANTIKA PRINT"' 'VALUE "FileDescription", "VELDORANTIKA PRINT"' \
             'VALUE "FileVersion", "0.1.0"' 'VALUE "ProductVersion", "0.1.0"' \
             'FILEVERSION 0, 1, 0, 0' 'PRODUCTVERSION 0, 1, 0, 0'; do
  grep -qF "$texto" "$tmp/recursos.rc" || { echo "falta en el registro de versión: $texto"; exit 1; }
done

python3 - "$dir/veldorantika-print.ico" <<'PY'
import struct, sys
datos = open(sys.argv[1], "rb").read()
reservado, tipo, cuenta = struct.unpack_from("<HHH", datos, 0)
assert (reservado, tipo) == (0, 1), "no es un .ico"
tamanos = []
for i in range(cuenta):
    ancho, alto, _, _, planos, bits, largo, inicio = struct.unpack_from("<BBBBHHII", datos, 6 + 16 * i)
    imagen = datos[inicio:inicio + largo]
    assert imagen[:8] == b"\x89PNG\r\n\x1a\n", "entrada que no es PNG"
    w, h = struct.unpack(">II", imagen[16:24])
    tipo_color = imagen[25]
    assert bits == 32 and tipo_color == 6, f"{w}x{h} no es de 32 bits con alfa"
    assert (ancho or 256, alto or 256) == (w, h), "la cabecera no coincide con la imagen"
    tamanos.append(w)
assert tamanos == [16, 24, 32, 48, 64, 256], tamanos
PY
echo "recursos de Windows correctos"
