# The Debian package, made by CPack from the install rules (scripts/package):
# orvane_<version>_<arch>.deb, installing under /usr, with stripped programs, the shared-library
# dependencies computed by dpkg-shlibdeps, and the maintainer scripts that make the shared data
# folder and the camera service's user, and enable its unit (packaging/debian).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvane developers <developers@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "camera surveillance control panel")
# The long description, in lines short enough for package tools to show unwrapped.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Orvane is the desktop control panel of a camera surveillance product. It"
       "drives the Orvane camera service on this computer, which owns the webcams"
       "and network cameras, detects motion and records video; the panel shows the"
       "live pictures and recordings and edits the settings both share."
       ""
       "The package holds the panel (orvane), the camera service (orvane_server),"
       "a command-line client of the service (orvanectl) and a self-hosted account"
       "service that the panel signs in to (orvane_accountd).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.orvane.example/")
# Linked libraries come from dpkg-shlibdeps; listed here is what it cannot see: the Qt plugin that
# draws the SVG icons, and for the maintainer scripts addgroup and adduser and Debian's helpers that
# enable a unit (deb-systemd-helper, deb-systemd-invoke).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, init-system-helpers, libqt6svg6")
# Opening web pages, mail and folders goes through xdg-open; the toolkit's own texts (message box
# buttons, file dialogs) follow the panel's language with the toolkit's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst ${CMAKE_SOURCE_DIR}/packaging/debian/prerm
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
