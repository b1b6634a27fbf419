# The build that the packages ship takes Debian's compiler and linker flags, as a package built
# by dpkg-buildpackage would: the hardening among them (stack protector, _FORTIFY_SOURCE,
# format checks, read-only relocations bound at start). The build type still decides the
# optimisation and the debug information, and source paths stay whole, so that a debugger
# finds them from any folder. The sanitizer build keeps its own flags, since the sanitizers
# replace the fortified functions.
find_program(VANTREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(VANTREL_DPKG_BUILDFLAGS AND NOT VANTREL_SANITIZE)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${VANTREL_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
        list(JOIN flags " " debian_${kind})
    endforeach()
    string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
    foreach(kind EXE SHARED MODULE)
        string(APPEND CMAKE_${kind}_LINKER_FLAGS " ${debian_LDFLAGS}")
    endforeach()
endif()
