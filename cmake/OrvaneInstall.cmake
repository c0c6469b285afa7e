# What `cmake --install` lays out, relative to the install prefix (/usr in the Debian package):
#
#   lib/orvane/                 the program folder: the programs with the language file, skin, icons
#                               and models catalogue beside them, where the programs look for them
#   bin/orvane, bin/orvanectl   relative links into the program folder; the programs resolve their
#                               own path, so the program folder stays lib/orvane/
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1
#                               menu entry, AppStream file, icons and manual pages
#   lib/systemd/system/orvane-server.service
#                               the unit that runs the camera service as a service of the computer;
#                               installing it enables nothing (the package's maintainer scripts, or
#                               the README's commands, do)
#
# The data folder /var/lib/Orvane/Orvane/ lies outside the prefix and holds the users' settings and
# recordings: the package's maintainer scripts make it (packaging/debian), no install step touches it.

include(GNUInstallDirs)
set(ORVANE_INSTALL_PROGRAM_DIR "lib/orvane" CACHE STRING
    "Program folder of the installed programs, relative to the install prefix")
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(app_id example.orvane.Orvane)

# Everything an install needs built; scripts/package builds this target, then packs.
add_custom_target(orvane_installables)

# orvane_install_program(target [LINK]): installs the program into the program folder; LINK adds
# a link to it in bin/ for the programs a person starts by name. A program left out of this build
# (the panel without ORVANE_BUILD_GUI) is skipped.
function(orvane_install_program target)
  if(NOT TARGET ${target})
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${ORVANE_INSTALL_PROGRAM_DIR})
  add_dependencies(orvane_installables ${target})
  if("LINK" IN_LIST ARGN)
    # Relative, so the link works wherever the tree is unpacked (DESTDIR, dpkg -x, the package).
    install(CODE "
      set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(RELATIVE_PATH link_target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
           \"\${CMAKE_INSTALL_PREFIX}/${ORVANE_INSTALL_PROGRAM_DIR}/${target}\")
      message(STATUS \"Installing: \${bin}/${target} -> \${link_target}\")
      file(MAKE_DIRECTORY \"\${bin}\")
      file(CREATE_LINK \"\${link_target}\" \"\${bin}/${target}\" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${bin}/${target}\")")
  endif()
endfunction()

orvane_install_program(orvane LINK)
orvane_install_program(orvane_server)
orvane_install_program(orvanectl LINK)
orvane_install_program(orvane_accountd LINK)

# Whatever data/ holds, as the build copies it beside the built programs.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${ORVANE_INSTALL_PROGRAM_DIR})

# Menu entry, AppStream file and icons of the panel. The tray icons go into the theme under the
# names the panel asks the theme for first, so an icon theme can restyle them.
if(TARGET orvane)
  set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable)
  install(FILES ${packaging}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${packaging}/${app_id}.svg DESTINATION ${hicolor}/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/tray_0.svg DESTINATION ${hicolor}/status
          RENAME orvane-tray.svg)
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/tray_1.svg DESTINATION ${hicolor}/status
          RENAME orvane-tray-alert.svg)
endif()

# The unit names the program folder under the prefix of this install, which is known only when it
# runs (cmake --install --prefix, or /usr for the package).
if(TARGET orvane_server)
  set(ORVANE_DATA_DIR /var/lib/Orvane/Orvane CACHE STRING
      "Shared data folder that the system service may write (the unit's sandbox opens only it)")
  install(CODE "
    set(ORVANE_PROGRAM_DIR \"\${CMAKE_INSTALL_PREFIX}/${ORVANE_INSTALL_PROGRAM_DIR}\")
    set(ORVANE_DATA_DIR \"${ORVANE_DATA_DIR}\")
    set(unit_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    message(STATUS \"Installing: \${unit_dir}/orvane-server.service\")
    configure_file(\"${packaging}/systemd/orvane-server.service.in\"
                   \"\${unit_dir}/orvane-server.service\" @ONLY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit_dir}/orvane-server.service\")")
endif()

# Manual pages, gzipped as Debian installs them: orvanectl's made from its own --help text, so it
# never falls behind; the panel's written by hand.
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(man_pages)
if(TARGET orvanectl)
  add_custom_command(
    OUTPUT ${man_dir}/orvanectl.1.gz
    COMMAND ${HELP2MAN_PROGRAM} --no-info --version-string "orvanectl ${PROJECT_VERSION}"
            --name "command-line client of the Orvane camera service"
            --include ${packaging}/orvanectl.h2m --output ${man_dir}/orvanectl.1
            $<TARGET_FILE:orvanectl>
    COMMAND ${GZIP_PROGRAM} -9nf ${man_dir}/orvanectl.1
    DEPENDS orvanectl ${packaging}/orvanectl.h2m
    COMMENT "Making the orvanectl manual page from its help text"
    VERBATIM)
  list(APPEND man_pages ${man_dir}/orvanectl.1.gz)
endif()
if(TARGET orvane)
  add_custom_command(
    OUTPUT ${man_dir}/orvane.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/orvane.1 ${man_dir}/orvane.1
    COMMAND ${GZIP_PROGRAM} -9nf ${man_dir}/orvane.1
    DEPENDS ${packaging}/orvane.1
    VERBATIM)
  list(APPEND man_pages ${man_dir}/orvane.1.gz)
endif()
add_custom_target(orvane_man_pages ALL DEPENDS ${man_pages})
add_dependencies(orvane_installables orvane_man_pages)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
