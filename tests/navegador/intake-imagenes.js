// Test images written at run time by independent encoders from Debian: Python's
// imaging library for PNG, JPEG and BMP, ImageMagick for interlaced PNG. The
// picture is split into four quadrants of known grey levels, so that a decoder
// that flips, turns or mis-reads a file shows it.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** Grey levels of the quadrants: top left, top right, bottom left, bottom right. */
export const NIVELES = Object.freeze([0, 255, 170, 85]);

const PROGRAMA = String.raw`
import json, os, struct, subprocess, sys
from PIL import Image

def cuadrantes(ancho, alto, niveles):
    im = Image.new("L", (ancho, alto))
    px = im.load()
    for y in range(alto):
        for x in range(ancho):
            px[x, y] = niveles[(1 if x >= ancho // 2 else 0) + (2 if y >= alto // 2 else 0)]
    return im

def de_arriba_abajo(ruta):
    # Rewrites a bottom-up bitmap as top-down: negative height, rows in reverse order.
    d = bytearray(open(ruta, "rb").read())
    inicio, = struct.unpack_from("<I", d, 10)
    ancho, alto, _, bits = struct.unpack_from("<iiHH", d, 18)
    paso = (bits * ancho + 31) // 32 * 4
    filas = [d[inicio + i * paso: inicio + (i + 1) * paso] for i in range(alto)]
    d[inicio:inicio + paso * alto] = b"".join(reversed(filas))
    struct.pack_into("<i", d, 22, -alto)
    open(ruta, "wb").write(d)

carpeta, recetas = sys.argv[1], json.loads(sys.stdin.read())
for r in recetas:
    ruta = os.path.join(carpeta, r["archivo"])
    if r.get("ruido"):
        im = Image.frombytes("RGB", (r["ancho"], r["alto"]), os.urandom(r["ancho"] * r["alto"] * 3))
    else:
        im = cuadrantes(r["ancho"], r["alto"], r.get("niveles", ${JSON.stringify(NIVELES)}))
    modo = r.get("modo", "L")
    if modo == "I;16":
        g = Image.new("I;16", im.size)
        g.putdata([v * 257 for v in im.getdata()])
        im = g
    elif modo == "P":
        im = im.convert("RGB").convert("P", palette=Image.ADAPTIVE, colors=4)
    elif modo != im.mode:
        im = im.convert(modo)
    if "visible" in r:
        # Fully transparent but for the listed pixels, which stay opaque.
        im = im.convert("RGBA")
        visibles = {tuple(p) for p in r["visible"]}
        px = im.load()
        for y in range(im.height):
            for x in range(im.width):
                if (x, y) not in visibles:
                    px[x, y] = (0, 0, 0, 0)
    if r.get("esquinaTransparente"):
        px = im.load()
        for y in range(im.height // 2):
            for x in range(im.width // 2):
                px[x, y] = (0, 0, 0, 0)
    opciones = dict(r.get("opciones", {}))
    if "orientacion" in r:
        # Stored turned a quarter to the left, tagged to be shown turned a quarter to the right.
        im = im.transpose(Image.Transpose.ROTATE_90)
        exif = Image.Exif()
        exif[0x0112] = r["orientacion"]
        opciones["exif"] = exif.tobytes()
    im.save(ruta, r["formato"], **opciones)
    if r.get("entrelazado"):
        subprocess.run(["/usr/bin/convert", ruta, "-interlace", "PNG", "PNG24:" + ruta], check=True)
    if r.get("arribaAbajo"):
        de_arriba_abajo(ruta)
`;

/**
 * Writes the images of the recipes and returns their bytes by file name.
 * A recipe: archivo, formato ("PNG", "JPEG", "BMP"), ancho, alto, and optionally
 * modo (a PIL mode or "I;16"), niveles, esquinaTransparente, visible (the only
 * pixels left opaque, [x, y] each), opciones (encoder options), orientacion (an
 * EXIF orientation), entrelazado, arribaAbajo, ruido.
 * @param {object[]} recetas
 * @returns {Record<string, Buffer>}
 */
export function crearImagenes(recetas) {
  const carpeta = mkdtempSync(join(tmpdir(), "veldorantika-imagenes-"));
  try {
    execFileSync("/usr/bin/python3", ["-c", PROGRAMA, carpeta], { input: JSON.stringify(recetas), maxBuffer: 1 << 20 });
    return Object.fromEntries(recetas.map((r) => [r.archivo, readFileSync(join(carpeta, r.archivo))]));
  } finally {
    rmSync(carpeta, { recursive: true, force: true });
  }
}

/** A copy of the bytes with the one at `i` changed. @param {Buffer} bytes @param {number} i */
export function conByteCambiado(bytes, i) {
  const copia = Buffer.from(bytes);
  copia[i] ^= 0x5a;
  return copia;
}

/**
 * A JPEG whose coded picture data is scrambled but still framed as a JPEG:
 * no byte of it becomes a marker, so the file stays whole to the eye of a
 * reader of its structure, and only a decoder finds it broken.
 * @param {Buffer} jpg
 */
export function conEntropiaAlterada(jpg) {
  const copia = Buffer.from(jpg);
  const barrido = copia.indexOf(Buffer.from([0xff, 0xda]));
  for (let i = barrido + 40; i < copia.length - 10; i += 3) {
    if (copia[i] !== 0xff && copia[i - 1] !== 0xff) copia[i] = (copia[i] * 7 + 13) & 0x7f;
  }
  return copia;
}
