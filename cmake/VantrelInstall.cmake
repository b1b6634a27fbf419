# Where an installation puts its files: the GNU folders below the prefix that is chosen when
# installing (cmake --install BUILD --prefix P, or the Debian packages).
include(GNUInstallDirs)

# The modules that a program loads when it needs them lie in a folder of their own below the
# library folder, in the build as in an installation. The build's programs look there; an
# installed program looks there relative to its own folder, so that any prefix works, and so
# ldconfig need not know the folder. It lies two levels below lib/, where CPack's Debian
# packages would call ldconfig for any shared object (lib/ and its direct subfolders).
set(VANTREL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/vantrel/modules)
set(CMAKE_BUILD_RPATH ${PROJECT_BINARY_DIR}/${VANTREL_MODULE_DIR})
file(RELATIVE_PATH VANTREL_MODULE_DIR_FROM_BINDIR
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VANTREL_MODULE_DIR})

# vantrel_install_config(FILE SUBDIR COMPONENT)
# Installs FILE into SUBDIR of the system configuration folder. GNU keeps the configuration of
# an installation in /usr in /etc, not in /usr/etc. GNUInstallDirs decides that when the build
# is configured, but the prefix is only known when installing, so it is decided then. Its place
# in an installation into /usr joins the component's list of configuration files, which the
# package declares.
function(vantrel_install_config file subdir component)
    set(code [[
        set(folder "@CMAKE_INSTALL_SYSCONFDIR@/@subdir@")
        if(NOT IS_ABSOLUTE "${folder}")
            if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
                set(folder "/${folder}")
            else()
                set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
            endif()
        endif()
        file(INSTALL DESTINATION "${folder}" TYPE FILE FILES "@file@")
    ]])
    string(CONFIGURE "${code}" code @ONLY)
    install(CODE "${code}" COMPONENT ${component})

    cmake_path(GET file FILENAME name)
    cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_SYSCONFDIR BASE_DIRECTORY / OUTPUT_VARIABLE etc)
    set_property(GLOBAL APPEND PROPERTY VANTREL_CONFIG_FILES_${component} "${etc}/${subdir}/${name}")
endfunction()

# vantrel_gzip(FILE OUTPUT): a custom command that writes FILE compressed as Debian wants it,
# at the highest level and without a name or time stamp, so that the result depends on the
# content alone.
function(vantrel_gzip file output)
    cmake_path(GET output PARENT_PATH folder)
    cmake_path(REMOVE_EXTENSION output LAST_ONLY OUTPUT_VARIABLE copy)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
        COMMAND gzip -9nf ${copy}
        DEPENDS ${file}
        VERBATIM)
endfunction()

# vantrel_install_man_page(SOURCE COMPONENT): the manual page SOURCE (NAME.SECTION.in), with
# the version filled in and compressed, into its section of the manual.
function(vantrel_install_man_page source component)
    cmake_path(GET source STEM LAST_ONLY page)
    cmake_path(GET page EXTENSION LAST_ONLY section)
    string(SUBSTRING ${section} 1 -1 section)
    set(configured ${CMAKE_CURRENT_BINARY_DIR}/${page})
    configure_file(${source} ${configured} @ONLY)
    vantrel_gzip(${configured} ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_target(${page}_man_page ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

# vantrel_install_binary(TARGET DESTINATION COMPONENT): installs the program or module TARGET
# into DESTINATION. A stripped installation (cpack, cmake --install --strip) also loses the
# compilers' version notes in .comment, as Debian's own packages do.
function(vantrel_install_binary target destination component)
    install(TARGETS ${target} DESTINATION ${destination} COMPONENT ${component})
    set(code [[
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment
                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@destination@/$<TARGET_FILE_NAME:@target@>"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()
    ]])
    string(CONFIGURE "${code}" code @ONLY)
    install(CODE "${code}" COMPONENT ${component})
endfunction()
