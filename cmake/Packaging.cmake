# The Debian package: the three programs, a desktop entry and an icon for cidconf.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cidconf.svg
        DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cidconf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "cidconf developers <cidconf@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configurator for GSM/GPRS Contact-ID converters (window, command line, simulator)")
set(CPACK_PACKAGE_DESCRIPTION
    "cidconf reads and writes the settings and SMS table of a GSM/GPRS Contact-ID converter over a serial port, keeps configurations as XML profiles and shows the device's GPRS debug traffic, in English or Simplified Chinese. cidctl does the same from a shell; cidsim is a simulated converter on a pseudo-terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese glyphs for the window and its messages; Qt's own texts (dialog buttons) in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
