/*
 * Encodes code points as one to four UTF-8 bytes, and turns arbitrary bytes into valid UTF-8 in
 * one pass. While decoding, punto gathers the bits of a sequence and faltan counts the
 * continuation bytes still due.
 */
#include "core/utf8.h"

namespace veldorantika::nucleo {

namespace {

constexpr std::uint32_t REEMPLAZO = 0xFFFD;

}  // namespace

void anadirUtf8(std::string& salida, std::uint32_t punto) {
  if (punto < 0x80) {
    salida += static_cast<char>(punto);
  } else if (punto < 0x800) {
    // U+00E9 gives 0xC3 0xA9.
    salida += static_cast<char>(0xC0 | (punto >> 6));
    salida += static_cast<char>(0x80 | (punto & 0x3F));
  } else if (punto < 0x10000) {
    salida += static_cast<char>(0xE0 | (punto >> 12));
    salida += static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
    salida += static_cast<char>(0x80 | (punto & 0x3F));
  } else {
    salida += static_cast<char>(0xF0 | (punto >> 18));
    salida += static_cast<char>(0x80 | ((punto >> 12) & 0x3F));
    salida += static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
    salida += static_cast<char>(0x80 | (punto & 0x3F));
  }
}

std::string decodificarUtf8(std::string_view bytes) {
  std::string salida;
  salida.reserve(bytes.size());
  std::uint32_t punto = 0;
  int faltan = 0;
  unsigned char menor = 0x80, mayor = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (faltan == 0) {
      ++i;
      if (b <= 0x7F) {
        salida += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        faltan = 1;
        punto = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // Only the second byte has a narrowed range: after E0 and F0 it rules out overlong forms,
        // after ED surrogates, after F4 values above U+10FFFF.
        if (b == 0xE0) menor = 0xA0;
        if (b == 0xED) mayor = 0x9F;
        faltan = 2;
        punto = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) menor = 0x90;
        if (b == 0xF4) mayor = 0x8F;
        faltan = 3;
        punto = b & 0x07;
      } else {
        // Stray continuation bytes, C0, C1 and F5 to FF give one replacement each.
        anadirUtf8(salida, REEMPLAZO);
      }
      continue;
    }
    if (b < menor || b > mayor) {
      // The sequence ends here; this byte starts afresh.
      faltan = 0;
      menor = 0x80;
      mayor = 0xBF;
      anadirUtf8(salida, REEMPLAZO);
      // i has not moved, so 0xE2 0x41 gives U+FFFD and then "A".
      continue;
    }
    ++i;
    menor = 0x80;
    mayor = 0xBF;
    punto = (punto << 6) | (b & 0x3F);
    if (--faltan == 0) anadirUtf8(salida, punto);
  }
  // Input that ends inside a sequence gives one replacement for the cut piece.
  if (faltan > 0) anadirUtf8(salida, REEMPLAZO);
  return salida;
}

}  // namespace veldorantika::nucleo
