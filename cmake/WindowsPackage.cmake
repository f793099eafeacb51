# The Windows deliverables of one architecture, in <build>/package:
#   W_KX4860-<version>-<win64|win32>-setup.exe   the NSIS installer
#   W_KX4860-<version>-<win64|win32>.zip         the same files to unpack
#   W_KX4860-<version>-<win64|win32>.msi         the same files as a Windows
#                                                Installer package
#   symbols/<file>.debug                         the debug symbols the
#                                                stripped files link to
# Built with everything else (target windows-package): the tests install it.
find_program(KX_MAKENSIS makensis REQUIRED) # Debian: nsis
find_program(KX_WIXL wixl REQUIRED) # Debian: wixl
find_program(KX_MSIBUILD msibuild REQUIRED) # Debian: msitools

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KX_WINDOWS_ARCH win64)
else()
  set(KX_WINDOWS_ARCH win32)
endif()
set(KX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(KX_PACKAGE_NAME W_KX4860-${PROJECT_VERSION}-${KX_WINDOWS_ARCH})
set(KX_SETUP ${KX_PACKAGE_DIR}/${KX_PACKAGE_NAME}-setup.exe)
set(KX_ZIP ${KX_PACKAGE_DIR}/${KX_PACKAGE_NAME}.zip)
set(KX_MSI ${KX_PACKAGE_DIR}/${KX_PACKAGE_NAME}.msi)
math(EXPR major "${PROJECT_VERSION_MAJOR}")
math(EXPR minor "${PROJECT_VERSION_MINOR}")

set(programs W_KX4860 W_KX4860-try QLAN kx4860 kx4860-sim)
set(files)
foreach(target ${programs})
  list(APPEND files $<TARGET_FILE:${target}>)
endforeach()
list(JOIN files "|" files)
set(sources
  ${CMAKE_SOURCE_DIR}/packaging/windows/installer.nsi
  ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt
  ${CMAKE_SOURCE_DIR}/packaging/copyright.in
  ${CMAKE_SOURCE_DIR}/packaging/wireshark/kx4860.lua
  ${CMAKE_SOURCE_DIR}/packaging/windows/W_KX4860.wxs
  ${CMAKE_SOURCE_DIR}/cmake/WindowsStage.cmake
  ${CMAKE_SOURCE_DIR}/cmake/WindowsMsi.cmake)
add_custom_command(OUTPUT ${KX_SETUP} ${KX_ZIP} ${KX_MSI}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${KX_PACKAGE_DIR} -DNAME=${KX_PACKAGE_NAME}
    -DARCH=${KX_WINDOWS_ARCH} -DVERSION=${PROJECT_VERSION} -DVIVERSION=${major}.${minor}.0.0
    "-DFILES=${files}" -DICON=${CMAKE_BINARY_DIR}/app/win/icon/kx4860.ico
    -DOBJCOPY=${CMAKE_OBJCOPY} -DMAKENSIS=${KX_MAKENSIS} -DWIXL=${KX_WIXL} -DMSIBUILD=${KX_MSIBUILD}
    -P ${CMAKE_SOURCE_DIR}/cmake/WindowsStage.cmake
  DEPENDS ${programs} ${sources}
  COMMENT "Packing ${KX_PACKAGE_NAME}-setup.exe, ${KX_PACKAGE_NAME}.zip and ${KX_PACKAGE_NAME}.msi"
  VERBATIM)
add_custom_target(windows-package ALL DEPENDS ${KX_SETUP} ${KX_ZIP} ${KX_MSI})
