# Two Debian packages from the one build, one per install component:
#   cidctl   cidctl and cidsim, their manual pages and cidctl's bash completion: what a headless
#            provisioning bench needs, on Qt Core alone;
#   cidconf  the window, its manual page, desktop entry and icon (its translations are built into
#            the program), on the cidctl package of the same version.
# Each carries the copyright and changelog Debian asks for.
set(CIDCONF_PACKAGES cidctl cidconf)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.desktop DESTINATION share/applications
        COMPONENT cidconf)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT cidconf)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidctl.bash-completion
        DESTINATION share/bash-completion/completions RENAME cidctl COMPONENT cidctl)
foreach(package IN LISTS CIDCONF_PACKAGES)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/${package}
            COMPONENT ${package})
endforeach()

find_program(CIDCONF_GZIP gzip REQUIRED)

# The Debian changelog, gzipped without a name or time stamp so that the package is reproducible.
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND sh -c "${CIDCONF_GZIP} -9n < \"$1\" > \"$2\"" sh
            ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)

# Manual pages, made from each program's --help at build time, with the sections --help leaves
# out (its exit status, environment, files and examples) from packaging/<program>.man. A
# sanitizer build does not run its programs during the build (and is never packaged).
set(manpages)
if(NOT CIDCONF_SANITIZE)
    set(programs cidconf cidctl cidsim)
    foreach(program IN LISTS programs)
        set(others ${programs})
        list(REMOVE_ITEM others ${program})
        set(page ${CMAKE_CURRENT_BINARY_DIR}/packaging/${program}.1.gz)
        set(more ${PROJECT_SOURCE_DIR}/packaging/${program}.man)
        add_custom_command(
            OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
            COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-manpage --more ${more}
                    $<TARGET_FILE:${program}> ${PROJECT_VERSION} ${page} ${others}
            DEPENDS ${program} ${more} ${PROJECT_SOURCE_DIR}/packaging/make-manpage
            VERBATIM)
        list(APPEND manpages ${page})
        if(program STREQUAL "cidconf")
            set(component cidconf)
        else()
            set(component cidctl)
        endif()
        install(FILES ${page} DESTINATION share/man/man1 COMPONENT ${component})
    endforeach()
endif()
add_custom_target(package_docs ALL DEPENDS ${changelog} ${manpages})
foreach(package IN LISTS CIDCONF_PACKAGES)
    install(FILES ${changelog} DESTINATION share/doc/${package} COMPONENT ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cidconf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The packages' version is the changelog's newest entry, as dpkg-buildpackage would take it; its
# upstream part must be the project's version, so a release cannot go out without an entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^cidconf \\(([^-)]+)-([^)]+)\\) ")
    message(FATAL_ERROR "packaging/changelog: cannot read the version from '${changelog_head}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is for ${CMAKE_MATCH_1}, the project "
                        "is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set(package_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CIDCONF_MAINTAINER "cidconf developers <cidconf-dev@lists.cidconf.org>"
    CACHE STRING "Maintainer field of the Debian packages")
# A build folder configured before the mailing list existed holds the old stand-in address in its
# cache; that one is replaced, an address chosen on purpose stays.
if(CIDCONF_MAINTAINER STREQUAL "cidconf developers <cidconf@example.org>")
    set(CIDCONF_MAINTAINER "cidconf developers <cidconf-dev@lists.cidconf.org>"
        CACHE STRING "Maintainer field of the Debian packages" FORCE)
endif()
set(CPACK_PACKAGE_CONTACT "${CIDCONF_MAINTAINER}")

# One package per component, named after it, both from the one source package cidconf.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${CIDCONF_PACKAGES})
set(CPACK_DEBIAN_PACKAGE_SOURCE cidconf)
set(CPACK_DEBIAN_CIDCTL_PACKAGE_NAME cidctl)
set(CPACK_DEBIAN_CIDCONF_PACKAGE_NAME cidconf)
# Each description's first line is its package's summary (CPACK_PACKAGE_DESCRIPTION_SUMMARY is
# left unset: CPack would put that one line in front of both). Debian shows the description as
# written: lines under 80 columns.
string(JOIN "\n" CPACK_DEBIAN_CIDCTL_DESCRIPTION
    "command-line configurator for GSM/GPRS Contact-ID alarm converters"
    "Reads and writes the settings and SMS table of a GSM/GPRS Contact-ID"
    "converter over a serial port, compares a unit with an XML profile, moves"
    "the SMS table as CSV and records the device's GPRS debug traffic, for"
    "scripts and batch provisioning, one unit or many at once."
    "."
    "The package holds cidctl and cidsim, a simulated converter on a"
    "pseudo-terminal for demos and testing. It needs no display: the window"
    "is in the cidconf package.")
string(JOIN "\n" CPACK_DEBIAN_CIDCONF_DESCRIPTION
    "configurator for GSM/GPRS Contact-ID alarm converters"
    "Reads and writes the settings and SMS table of a GSM/GPRS Contact-ID"
    "converter over a serial port, keeps configurations as XML profiles and"
    "shows the device's GPRS debug traffic, in English or Simplified Chinese."
    "."
    "The package holds cidconf, the desktop window (Qt 6 Widgets). The same"
    "from a shell, cidctl, comes with the cidctl package.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is the engine's other face: it comes with the command-line tools of its own build.
# shlibdeps adds each package's libraries after this.
set(CPACK_DEBIAN_CIDCONF_PACKAGE_DEPENDS "cidctl (= ${package_version})")
# Stripped programs; their debug symbols go to separate cidctl-dbgsym and cidconf-dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Chinese glyphs for the window and its messages; Qt's own texts (dialog buttons) in Chinese.
set(CPACK_DEBIAN_CIDCONF_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
