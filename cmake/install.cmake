# Installation as a desktop application, and the Debian package (cpack -G DEB). Included at the end of the
# top-level CMakeLists.txt, once every target exists.

include(GNUInstallDirs)
# The package's name is lower case; GNUInstallDirs would take the project's (also as a plain variable).
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/ostrilo" CACHE PATH "Documentation" FORCE)
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/ostrilo")

# Only system libraries are linked: an installed binary needs no RUNPATH at all.
set_target_properties(ostrilo ostrilo-smb PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH OFF)

install(TARGETS ostrilo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Fixed, not CMAKE_INSTALL_LIBEXECDIR: the program looks for its worker beside itself, then in ../libexec/ostrilo/
# (src/platform/smbworkerpool.cpp).
install(TARGETS ostrilo-smb RUNTIME DESTINATION libexec/ostrilo)

# Desktop entry, AppStream metadata, icons.
set(OSTRILO_METAINFO_WEB "")
if(OSTRILO_HOME_PAGE)
    # A screenshot's image must be a web address, so without a home page the metadata has neither.
    string(REGEX REPLACE "/+$" "" home "${OSTRILO_HOME_PAGE}")
    string(APPEND OSTRILO_METAINFO_WEB
        "  <url type=\"homepage\">${home}</url>\n"
        "  <screenshots>\n"
        "    <screenshot type=\"default\">\n"
        "      <caption>The main window</caption>\n"
        "      <image>${home}/raw/main/docs/screenshots/main-light.png</image>\n"
        "    </screenshot>\n"
        "  </screenshots>\n")
endif()
configure_file(data/${OSTRILO_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${OSTRILO_APP_ID}.metainfo.xml @ONLY)
install(FILES data/${OSTRILO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${OSTRILO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/${OSTRILO_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The PNGs are the program's own (tools/make-icons.sh renders them from the SVG).
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES src/ui/icons/ostrilo-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${OSTRILO_APP_ID}.png)
endforeach()

# The watcher as a systemd user service (`systemctl --user enable --now ostrilo`). Under lib/, not the multiarch
# libdir: the user manager reads /usr/lib/systemd/user. ExecStart names the program by its absolute path, whose
# prefix is only known when installing (`cmake --install --prefix`, CPack's /usr), so the unit is made then.
install(CODE "
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(unit \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/ostrilo.service\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${unit}\")
    configure_file(\"${CMAKE_SOURCE_DIR}/data/ostrilo.service.in\" \"\$ENV{DESTDIR}\${unit}\" @ONLY
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
")

# The man page, compressed without name or time stamp so that the package is the same on every build.
set(OSTRILO_MANPAGE_GZ ${CMAKE_BINARY_DIR}/ostrilo.1.gz)
add_custom_command(OUTPUT ${OSTRILO_MANPAGE_GZ}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/ostrilo.1 ${CMAKE_BINARY_DIR}/ostrilo.1
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/ostrilo.1
    DEPENDS docs/ostrilo.1
    COMMENT "Compressing the man page"
    VERBATIM)
add_custom_target(ostrilo_manpage ALL DEPENDS ${OSTRILO_MANPAGE_GZ})
install(FILES ${OSTRILO_MANPAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES LICENSE README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's pictures, where its links find them.
install(FILES docs/screenshots/main-light.png docs/screenshots/main-dark.png
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs/screenshots)
# Debian looks for the license under this name.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrilo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Ostrilo developers")
set(CPACK_PACKAGE_CONTACT "The Ostrilo developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch network folders for new files")
# Lines of at most 80 characters in the control file, as Debian asks.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Ostrilo watches folders on the local network (Windows/SMB shares and FTP"
    "folders) and tells you when new files appear in them: by e-mail, a sound and"
    "a desktop notification, on named schedules."
    ""
    "It also discovers what a network offers: it sweeps an IPv4 range with ICMP"
    "echoes, names the live hosts, lists their shares and FTP folders as a tree,"
    "and searches shares for files by name mask.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(OSTRILO_HOME_PAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OSTRILO_HOME_PAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Qt loads as plugins, which dpkg-shlibdeps cannot see: the xcb platform plugin is in libqt6gui6, which it
# does see; the SVG icon engine (icons of the desktop's theme) is not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# QSoundEffect plays through libpulse, straight to a PulseAudio server; without one the notice is silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
