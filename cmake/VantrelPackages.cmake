# Debian packages: "cpack -G DEB" in a build folder makes two, vantrel (the tray program with
# its desktop files) and hpglfix (the stream filter alone, for a server without a desktop).
# Their dependencies are those of the linked libraries, as dpkg-shlibdeps finds them.

# vantrel_static_sources(OUT LIBRARY...): the Debian source packages, with their versions, of
# the static LIBRARY files that the compiler links, as a Built-Using field lists them.
function(vantrel_static_sources out)
    set(sources)
    foreach(library IN LISTS ARGN)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        file(REAL_PATH ${path} path)
        execute_process(COMMAND dpkg-query --search ${path}
            OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "[:,].*" "" owner "${owner}")
        execute_process(
            COMMAND dpkg-query --show "--showformat=\${source:Package} (= \${source:Version})" ${owner}
            OUTPUT_VARIABLE source COMMAND_ERROR_IS_FATAL ANY)
        list(APPEND sources "${source}")
    endforeach()
    list(REMOVE_DUPLICATES sources)
    list(JOIN sources ", " joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

set(VANTREL_PACKAGE_MAINTAINER "The Vantrel developers <vantrel@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_PACKAGE_VENDOR "The Vantrel developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VANTREL_HOMEPAGE}")
# Both packages come from this one tree, which is their Debian source package too.
set(CPACK_DEBIAN_PACKAGE_SOURCE vantrel)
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
Vantrel lives in the tray of the desktop. A click on its icon lists every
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

# A static filter holds code of the C and C++ libraries it was built with. Its description
# says so, and Built-Using names their source packages, so that a fix to one of them is seen
# to need a new build. CPack has no variable for that field, so it rides on the line of
# another.
get_target_property(hpglfix_link_options hpglfix LINK_OPTIONS)
if(hpglfix_link_options MATCHES "-static")
    string(APPEND CPACK_COMPONENT_HPGLFIX_DESCRIPTION "
.
hpglfix is linked statically, so that it starts fast and stays small: a
security fix of the C library reaches it only with a new build of hpglfix.")
    vantrel_static_sources(built_using libc.a libstdc++.a libgcc_eh.a)
    string(APPEND CPACK_DEBIAN_HPGLFIX_PACKAGE_SECTION "\nBuilt-Using: ${built_using}")
endif()

# What Debian wants beside the files of every package: the copyright in its machine-readable
# form, the changelog compressed, and the lintian overrides with their reasons.
configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/packages/copyright @ONLY)
vantrel_gzip(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/packages/changelog.gz)
add_custom_target(vantrel_package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packages/changelog.gz)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    install(FILES ${CMAKE_BINARY_DIR}/packages/copyright ${CMAKE_BINARY_DIR}/packages/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${component} COMPONENT ${component})
    if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/debian/${component}.lintian-overrides)
        install(FILES cmake/debian/${component}.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            RENAME ${component} COMPONENT ${component})
    endif()
endforeach()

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
