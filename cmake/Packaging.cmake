# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package "trelvano", built by CPack from an installed tree
# (scripts/package.sh makes the release one). Its dependencies are computed
# from the programs' libraries by dpkg-shlibdeps; the MIME, desktop and icon
# databases are refreshed by the triggers of their own packages, so the
# package needs no maintainer scripts.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelvano)
set(CPACK_PACKAGE_VERSION ${TRELVANO_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR "Trelvano developers")
set(CPACK_PACKAGE_CONTACT "Trelvano developers <maintainers@trelvano.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CAN bus measurement program with a script editor")
set(CPACK_PACKAGE_DESCRIPTION "\
Trelvano records the traffic of a CAN bus and shows it in a trace window,
transmits messages from a generator list, keeps messages out of the trace
with pass and stop filters, and runs Pascal scripts that react to the bus.
It works with PEAK PCAN adapters, every SocketCAN interface and a built-in
loopback interface.
.
The package holds the measurement program Trelvano, its script editor
Quillotra, and the command-line tools trelvano-run (measurements without
windows for test benches and CI), trelvano-script (compile or run a script)
and trelvano-log (decode and convert log files), with the user manual.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(CMAKE_OBJCOPY)
  set(CPACK_TRELVANO_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStripComments.cmake)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://trelvano.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "can-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
