// UTF-8 shared by the bridge's JSON and the save command's name decoding:
// single code points encoded, and bytes decoded as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veldorantika::nucleo {

// Appends the UTF-8 bytes of one Unicode scalar value.
void anadirUtf8(std::string& salida, std::uint32_t punto);

// Bytes read as UTF-8, each maximal invalid sequence replaced by one U+FFFD,
// as the WHATWG Encoding Standard's decoder does.
std::string decodificarUtf8(std::string_view bytes);

}  // namespace veldorantika::nucleo
