// The application's identity, fixed when the executable is built.
#pragma once

#include <string_view>

namespace veldorantika::nucleo {

inline constexpr std::string_view PRODUCTO = "VELDORANTIKA PRINT";
inline constexpr std::string_view VERSION = "0.1.0";
inline constexpr std::string_view ID_APLICACION = "com.veldorantika.print";

}  // namespace veldorantika::nucleo
