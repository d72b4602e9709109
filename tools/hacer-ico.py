#!/usr/bin/env python3
"""Packs square PNG images into one Windows .ico (PNG-compressed entries, 32-bit).

usage: hacer-ico.py salida.ico imagen16.png imagen24.png ...
"""
import struct
import sys


def medidas_png(datos: bytes) -> tuple[int, int]:
    if datos[:8] != b"\x89PNG\r\n\x1a\n" or datos[12:16] != b"IHDR":
        raise SystemExit("no es un PNG")
    return struct.unpack(">II", datos[16:24])


def main() -> None:
    salida, *entradas = sys.argv[1:]
    imagenes = [open(ruta, "rb").read() for ruta in entradas]
    cabecera = struct.pack("<HHH", 0, 1, len(imagenes))
    directorio = b""
    desplazamiento = 6 + 16 * len(imagenes)
    for datos in imagenes:
        ancho, alto = medidas_png(datos)
        # 256 is written as 0 in the one-byte size fields.
        directorio += struct.pack("<BBBBHHII", ancho % 256, alto % 256, 0, 0, 1, 32, len(datos), desplazamiento)
        desplazamiento += len(datos)
    with open(salida, "wb") as f:
        f.write(cabecera + directorio + b"".join(imagenes))


if __name__ == "__main__":
    main()
