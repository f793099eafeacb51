# What `cmake --install` puts where (GNUInstallDirs), and the two .deb made
# of it (cmake/Package.cmake). Included after every target exists.
#
# Two components, a package each: `tools` (kx4860: the tool, kx4860-sim,
# QLAN.so and what a C host builds against; no Qt) and `program` (w-kx4860:
# W_KX4860, QLAN's Qt plug-in, the desktop entry and icons).

set(KX_QLAN_VERSION 2.01) # as QLAN_Version reports it
set(KX_PACKAGE_MAINTAINER "W_KX4860 developers <maintainers@example.com>"
    CACHE STRING "Maintainer of the .deb, as Name <address>")
set(KX_TOOLS_PACKAGE kx4860)
set(KX_PROGRAM_PACKAGE w-kx4860)

find_program(KX_RSVG_CONVERT rsvg-convert REQUIRED) # Debian: librsvg2-bin
find_program(KX_GZIP gzip REQUIRED)

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(made ${CMAKE_BINARY_DIR}/packaging)
set(made_files)

# Icons rendered from the one drawing.
set(KX_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size IN LISTS KX_ICON_SIZES)
  set(png ${made}/icons/${size}/kx4860.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}
    COMMAND ${KX_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${packaging}/kx4860.svg
    DEPENDS ${packaging}/kx4860.svg VERBATIM)
  list(APPEND made_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT program)
endforeach()
install(FILES ${packaging}/kx4860.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  COMPONENT program)

# Texts that name the version, the maintainer and the installed folders,
# compressed as Debian keeps manual pages and changelogs (no time stamp).
function(kx_gzipped source name)
  configure_file(${source} ${made}/${name} @ONLY)
  add_custom_command(OUTPUT ${made}/${name}.gz
    COMMAND ${KX_GZIP} -9nkf ${made}/${name}
    DEPENDS ${made}/${name} VERBATIM)
  set(made_files ${made_files} ${made}/${name}.gz PARENT_SCOPE)
endfunction()

foreach(page_component IN ITEMS kx4860:tools kx4860-sim:tools W_KX4860:program)
  string(REPLACE ":" ";" page_component ${page_component})
  list(GET page_component 0 page)
  list(GET page_component 1 component)
  kx_gzipped(${packaging}/man/${page}.1 ${page}.1)
  install(FILES ${made}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endforeach()

# Each package has its copyright and changelog in a folder of its own name.
configure_file(${packaging}/copyright.in ${made}/copyright @ONLY)
foreach(component IN ITEMS tools program)
  string(TOUPPER ${component} upper)
  set(KX_PACKAGE ${KX_${upper}_PACKAGE})
  kx_gzipped(${packaging}/changelog.in ${KX_PACKAGE}/changelog)
  install(FILES ${made}/copyright ${made}/${KX_PACKAGE}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KX_PACKAGE} COMPONENT ${component})
endforeach()
add_custom_target(kx_packaging_files ALL DEPENDS ${made_files})

# Programs.
install(TARGETS kx4860 kx4860-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS W_KX4860 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

# QLAN.so in the driver folder, where the installed program finds it, and
# beside it the plug-in that gives it its window in the program; not
# executable, as Debian keeps shared libraries.
install(TARGETS QLAN LIBRARY DESTINATION ${KX_INSTALL_DRIVERDIR} COMPONENT tools
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(TARGETS QLAN_qt LIBRARY DESTINATION ${KX_INSTALL_DRIVERDIR} COMPONENT program
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/qlan/QLAN.h ${CMAKE_SOURCE_DIR}/include/kx4860/DriverAbi.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kx4860 COMPONENT tools)
configure_file(${packaging}/qlan.pc.in ${made}/qlan.pc @ONLY)
install(FILES ${made}/qlan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT tools)
# The Wireshark dissector, in the folder Wireshark loads Lua plugins from.
install(FILES ${packaging}/wireshark/kx4860.lua DESTINATION ${CMAKE_INSTALL_LIBDIR}/wireshark/plugins COMPONENT tools)

install(FILES ${packaging}/kx4860.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
