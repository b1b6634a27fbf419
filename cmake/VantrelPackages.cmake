# Debian packages: "cpack -G DEB" in a build folder makes two, vantrel (the tray program with
# its desktop files) and hpglfix (the stream filter alone, for a server without a desktop).
# Their dependencies are those of the linked libraries, as dpkg-shlibdeps finds them.

set(VANTREL_PACKAGE_MAINTAINER "The Vantrel developers <vantrel@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vantrel hpglfix)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The files under /etc find their place when installing (VantrelInstall.cmake), which needs the
# packages' own prefix /usr at that moment rather than a staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_VANTREL_PACKAGE_NAME vantrel)
set(CPACK_DEBIAN_VANTREL_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_VANTREL_DESCRIPTION
    "default printer switch in the tray, with an HPGL plot file fixer
Vantrel lives in the tray of an X11 desktop. A click on its icon lists every
installed printer with the current default checked; choosing one makes it the
user's default printer. Its Fix HPGL window rewrites HPGL plot files in
place so that no PD, PA or PR coordinate list reaches 1000 commas.")

set(CPACK_DEBIAN_HPGLFIX_PACKAGE_NAME hpglfix)
set(CPACK_DEBIAN_HPGLFIX_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_HPGLFIX_DESCRIPTION
    "filter that breaks long HPGL coordinate lists for plotters
hpglfix copies HPGL from standard input to standard output so that no PD, PA
or PR coordinate list reaches 1000 commas: every 1000th comma of such a list
becomes PUPD, which lifts the pen and puts it down again. It fits into a pipe
or a print queue and needs no desktop.")

# dpkg keeps a file under /etc that the administrator changed only when the package names it.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    get_property(config_files GLOBAL PROPERTY VANTREL_CONFIG_FILES_${component})
    if(config_files)
        string(TOUPPER ${component} upper)
        list(JOIN config_files "\n" lines)
        file(WRITE ${CMAKE_BINARY_DIR}/packages/${component}/conffiles "${lines}\n")
        set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packages/${component}/conffiles)
    endif()
endforeach()

include(CPack)
