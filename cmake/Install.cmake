# What `cmake --install` puts where (GNUInstallDirs), and the .deb made of it
# (cmake/Package.cmake). Included after every target exists.

set(KX_QLAN_VERSION 2.01) # as QLAN_Version reports it
set(KX_PACKAGE_MAINTAINER "W_KX4860 developers <maintainers@example.com>"
    CACHE STRING "Maintainer of the .deb, as Name <address>")
set(KX_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kx4860)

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
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging}/kx4860.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Texts that name the version, the maintainer and the installed folders,
# compressed as Debian keeps manual pages and changelogs (no time stamp).
function(kx_gzipped source name)
  configure_file(${source} ${made}/${name} @ONLY)
  add_custom_command(OUTPUT ${made}/${name}.gz
    COMMAND ${KX_GZIP} -9nkf ${made}/${name}
    DEPENDS ${made}/${name} VERBATIM)
  set(made_files ${made_files} ${made}/${name}.gz PARENT_SCOPE)
endfunction()

set(KX_MAN_PAGES W_KX4860 kx4860-sim)
if(TARGET kx4860)
  list(APPEND KX_MAN_PAGES kx4860)
endif()
foreach(page IN LISTS KX_MAN_PAGES)
  kx_gzipped(${packaging}/man/${page}.1 ${page}.1)
  install(FILES ${made}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kx_gzipped(${packaging}/changelog.in changelog)
add_custom_target(kx_packaging_files ALL DEPENDS ${made_files})

# Programs.
install(TARGETS W_KX4860 kx4860-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kx4860)
  install(TARGETS kx4860 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# QLAN.so in the driver folder, where the installed program finds it; not
# executable, as Debian keeps shared libraries.
install(TARGETS QLAN LIBRARY DESTINATION ${KX_INSTALL_DRIVERDIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/qlan/QLAN.h ${CMAKE_SOURCE_DIR}/include/kx4860/DriverAbi.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kx4860)
configure_file(${packaging}/qlan.pc.in ${made}/qlan.pc @ONLY)
install(FILES ${made}/qlan.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${packaging}/kx4860.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging}/copyright.in ${made}/copyright @ONLY)
install(FILES ${made}/copyright ${made}/changelog.gz DESTINATION ${KX_PACKAGE_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
