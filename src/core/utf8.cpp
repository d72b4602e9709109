#include "core/utf8.h"

namespace veldorantika::nucleo {

void anadirUtf8(std::string& salida, std::uint32_t punto) {
  if (punto < 0x80) {
    salida += static_cast<char>(punto);
  } else if (punto < 0x800) {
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

}  // namespace veldorantika::nucleo
