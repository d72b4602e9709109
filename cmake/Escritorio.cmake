# Desktop integration: the application icon (drawn in data/icono/*.svg and rendered
# here at the six sizes), the icons embedded as a GResource so the window finds its
# icon wherever the program runs from, the desktop entry and AppStream metainfo,
# the Windows version record and icon, the install rules and the Debian package.

set(APP_ID "com.veldorantika.print")
set(TAMANOS_ICONO 16 24 32 48 64 256)
set(ICONO_SVG "${CMAKE_SOURCE_DIR}/data/icono/${APP_ID}.svg")
set(DIR_ICONOS "${CMAKE_BINARY_DIR}/iconos")

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(PYTHON3 python3 REQUIRED)
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(PNG_ICONOS "")
set(RECURSOS_ICONOS "")
foreach(n IN LISTS TAMANOS_ICONO)
  set(png "${DIR_ICONOS}/hicolor/${n}x${n}/apps/${APP_ID}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${DIR_ICONOS}/hicolor/${n}x${n}/apps"
    COMMAND "${RSVG_CONVERT}" -w ${n} -h ${n} -f png -o "${png}" "${ICONO_SVG}"
    DEPENDS "${ICONO_SVG}"
    COMMENT "Icono ${n}x${n}")
  list(APPEND PNG_ICONOS "${png}")
  string(APPEND RECURSOS_ICONOS "    <file>hicolor/${n}x${n}/apps/${APP_ID}.png</file>\n")
endforeach()

# The icons inside the executable, under the resource path that the GTK layer adds
# to the icon theme.
set(XML_RECURSOS "${DIR_ICONOS}/iconos.gresource.xml")
file(WRITE "${XML_RECURSOS}.in"
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/veldorantika/print/icons\">\n${RECURSOS_ICONOS}  </gresource>\n</gresources>\n")
configure_file("${XML_RECURSOS}.in" "${XML_RECURSOS}" COPYONLY)
set(C_RECURSOS "${DIR_ICONOS}/iconos-recursos.c")
add_custom_command(
  OUTPUT "${C_RECURSOS}"
  COMMAND "${GLIB_COMPILE_RESOURCES}" --generate-source --manual-register --c-name veldorantika_iconos
          --target "${C_RECURSOS}" --sourcedir "${DIR_ICONOS}" "${XML_RECURSOS}"
  DEPENDS "${XML_RECURSOS}" ${PNG_ICONOS}
  COMMENT "Iconos embebidos")
target_sources(veldorantika_gtk PRIVATE "${C_RECURSOS}")

# Windows: the .ico of the version record's icon group.
set(ICO "${CMAKE_BINARY_DIR}/windows/veldorantika-print.ico")
add_custom_command(
  OUTPUT "${ICO}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/windows"
  COMMAND "${PYTHON3}" "${CMAKE_SOURCE_DIR}/tools/hacer-ico.py" "${ICO}" ${PNG_ICONOS}
  DEPENDS ${PNG_ICONOS} "${CMAKE_SOURCE_DIR}/tools/hacer-ico.py"
  COMMENT "Icono de Windows")
configure_file("${CMAKE_SOURCE_DIR}/data/windows/veldorantika-print.rc"
               "${CMAKE_BINARY_DIR}/windows/veldorantika-print.rc" COPYONLY)
add_custom_target(iconos ALL DEPENDS ${PNG_ICONOS} "${ICO}")

# Install into the standard places.
include(GNUInstallDirs)
install(TARGETS veldorantika-print RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/data/${APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/data/${APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${ICONO_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(n IN LISTS TAMANOS_ICONO)
  install(FILES "${DIR_ICONOS}/hicolor/${n}x${n}/apps/${APP_ID}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps")
endforeach()

# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veldorantika-print")
set(CPACK_PACKAGE_VERSION "0.1.0")
set(CPACK_PACKAGE_VENDOR "VELDORANTIKA")
set(CPACK_PACKAGE_CONTACT "VELDORANTIKA <soporte@veldorantika.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Comparador de huellas dactilares a simple vista")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
# ICU's runtime package carries its major version in its name (libicu72).
string(REGEX MATCH "^[0-9]+" ICU_MAYOR "${ICU_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgtk-4-1, libwebkitgtk-6.0-4, libicu${ICU_MAYOR}, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
include(CPack)

# Checks of the desktop files, the Windows resources and the package.
add_test(NAME escritorio.entrada COMMAND desktop-file-validate "${CMAKE_SOURCE_DIR}/data/${APP_ID}.desktop")
add_test(NAME escritorio.metainfo COMMAND appstreamcli validate --no-net --pedantic "${CMAKE_SOURCE_DIR}/data/${APP_ID}.metainfo.xml")
add_test(NAME escritorio.windows
         COMMAND bash "${CMAKE_SOURCE_DIR}/tests/escritorio/recursos-windows.sh" "${CMAKE_BINARY_DIR}/windows")
add_test(NAME escritorio.paquete
         COMMAND bash "${CMAKE_SOURCE_DIR}/tests/escritorio/paquete-deb.sh" "${CMAKE_BINARY_DIR}")
