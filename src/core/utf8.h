// UTF-8 encoding of single code points, shared by the JSON reader and the
// save command's name decoding.
#pragma once

#include <cstdint>
#include <string>

namespace veldorantika::nucleo {

// Appends the UTF-8 bytes of one Unicode scalar value.
void anadirUtf8(std::string& salida, std::uint32_t punto);

}  // namespace veldorantika::nucleo
