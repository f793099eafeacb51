# Two .deb, one a component of the install (cmake/Install.cmake):
# `cpack -G DEB` in a build configured for /usr (scripts/package.sh).
#   kx4860    the tool, kx4860-sim, QLAN.so and its C interface: no Qt, for
#             machines and scripts without a desktop;
#   w-kx4860  the program W_KX4860 and QLAN's window in it, on Qt; needs
#             kx4860 of the same version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kx4860)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the W_KX4860 developers")
set(CPACK_PACKAGE_CONTACT ${KX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools program)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${KX_TOOLS_PACKAGE})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${KX_PROGRAM_PACKAGE})
set(CPACK_COMPONENT_PROGRAM_DEPENDS tools)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON) # "kx4860 (= version)"

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KX_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the binaries link come from dpkg-shlibdeps; Qt's platform
# plugins, Qt's Czech translations (its Yes, No and file dialogs) and the
# font the windows are laid out for are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-liberation")

set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tool for the KX-4860 module, with its LAN driver library
kx4860 reads and writes the bus address, the baud rate and the network
parameters of KX-4860 modules from scripts, backs them up and restores
them, finds modules by bus address or on a network, and works on many
modules at once; every write is checked by reading the register back. It
reaches a module through a COM port, the PCI-860, PCI-4860 and USB-4860
interfaces, the KX-4860 LAN converter or the PC's own LAN interface.
.
The package also holds QLAN.so, the driver library of the PC's own LAN
interface, with its C header and pkg-config file (qlan), and kx4860-sim,
a software module on UDP for trying them without hardware. None of it
needs Qt or a display.")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "configuration program for the KX-4860 module
W_KX4860 reads and writes the bus address, the baud rate and the network
parameters of a KX-4860 module in Czech windows, through a COM port, the
PCI-860, PCI-4860 and USB-4860 interfaces, the KX-4860 LAN converter or
the PC's own LAN interface; every write is checked by reading the register
back.
.
The package also holds QLAN's diagnostics window for programs on Qt, which
QLAN.so of the package kx4860 loads in such a program.")

include(CPack)
