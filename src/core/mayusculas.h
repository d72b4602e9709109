// Full Unicode upper-casing (ß gives SS), the same under every locale, as the
// save dialog's filter name needs it.
#pragma once

#include <string>
#include <string_view>

namespace veldorantika::nucleo {

// The UTF-8 text upper-cased by the Unicode default case conversion, special
// casings included. The text must be valid UTF-8.
std::string mayusculas(std::string_view texto);

}  // namespace veldorantika::nucleo
