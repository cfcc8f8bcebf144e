# The Debian package: the three programs with their manual pages, a desktop entry and an icon
# for cidconf, bash completion for cidctl, and the copyright and changelog Debian asks for.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidctl.bash-completion
        DESTINATION share/bash-completion/completions RENAME cidctl)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/cidconf)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION share/lintian/overrides RENAME cidconf)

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

# Manual pages, made from each program's --help at build time. A sanitizer build does not run
# its programs during the build (and is never packaged).
set(manpages)
if(NOT CIDCONF_SANITIZE)
    set(programs cidconf cidctl cidsim)
    foreach(program IN LISTS programs)
        set(others ${programs})
        list(REMOVE_ITEM others ${program})
        set(page ${CMAKE_CURRENT_BINARY_DIR}/packaging/${program}.1.gz)
        add_custom_command(
            OUTPUT ${page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
            COMMAND ${PROJECT_SOURCE_DIR}/packaging/make-manpage $<TARGET_FILE:${program}>
                    ${PROJECT_VERSION} ${page} ${others}
            DEPENDS ${program} ${PROJECT_SOURCE_DIR}/packaging/make-manpage
            VERBATIM)
        list(APPEND manpages ${page})
    endforeach()
    install(FILES ${manpages} DESTINATION share/man/man1)
endif()
add_custom_target(package_docs ALL DEPENDS ${changelog} ${manpages})
install(FILES ${changelog} DESTINATION share/doc/cidconf)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cidconf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's version is the changelog's newest entry, as dpkg-buildpackage would take it; its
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
set(CIDCONF_MAINTAINER "cidconf developers <cidconf@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${CIDCONF_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for GSM/GPRS Contact-ID alarm converters")
# Debian shows the description as written: lines under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Reads and writes the settings and SMS table of a GSM/GPRS Contact-ID"
    "converter over a serial port, keeps configurations as XML profiles and"
    "shows the device's GPRS debug traffic, in English or Simplified Chinese."
    "."
    "The package holds three programs: cidconf, the desktop window; cidctl,"
    "the same from a shell, for scripts and batch provisioning; and cidsim,"
    "a simulated converter on a pseudo-terminal for demos and testing.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped programs; their debug symbols go to a separate cidconf-dbgsym package.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Chinese glyphs for the window and its messages; Qt's own texts (dialog buttons) in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
