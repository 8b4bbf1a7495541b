# Installed layout (cmake --install build [--prefix P]):
#   P/lib/dravolt/          the window programs and the files they ship with
#   P/bin/                  dravolt, dravolt-sim, and launchers for the window programs
#   P/share/applications/   desktop entries; P/share/icons/hicolor/scalable/apps/ icons
#
# The programs look their files up in the working directory and write their
# settings there, so each launcher runs them in the user's own folder
# (${XDG_DATA_HOME:-~/.local/share}/dravolt), filled from lib/dravolt on the
# first start. The configurator finds Relodex beside itself in lib/dravolt.
include(GNUInstallDirs)
set(DRAVOLT_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/dravolt)

install(TARGETS dravolt dravolt-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(window_programs dravolt-configurator)
if(TARGET relodex)
  list(APPEND window_programs relodex)
endif()
if(TARGET dravolt-station)
  list(APPEND window_programs dravolt-station)
endif()
install(TARGETS ${window_programs} RUNTIME DESTINATION ${DRAVOLT_INSTALL_APPDIR})
# Whatever the build put into its run folder beside the programs (language
# file, default settings, sound); the simulator's test loader stays out: a
# drive must get the chip maker's loader, which the user supplies.
install(DIRECTORY ${DRAVOLT_RUN_DIR}/ DESTINATION ${DRAVOLT_INSTALL_APPDIR}
  PATTERN "XMC1300" EXCLUDE
  PATTERN "dravolt-configurator" EXCLUDE
  PATTERN "relodex" EXCLUDE
  PATTERN "dravolt-station" EXCLUDE
  PATTERN "*.ehex" EXCLUDE
  PATTERN "*.hex" EXCLUDE
  PATTERN "*.key" EXCLUDE)

foreach(program ${window_programs})
  set(DRAVOLT_PROGRAM ${program})
  configure_file(${CMAKE_SOURCE_DIR}/resources/launcher.sh.in ${CMAKE_BINARY_DIR}/launchers/${program} @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/launchers/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The entry names its launcher by full path: a prefix such as ~/.local or
  # /opt/dravolt need not be on the PATH of the desktop session. The prefix is
  # the one given at install time (cmake --install --prefix).
  install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/resources/desktop/${program}.desktop\" entry)
    cmake_path(APPEND CMAKE_INSTALL_PREFIX \"${CMAKE_INSTALL_BINDIR}/${program}\" OUTPUT_VARIABLE launcher)
    string(REPLACE \"Exec=${program}\" \"Exec=\\\"\${launcher}\\\"\" entry \"\${entry}\")
    set(target \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${program}.desktop\")
    message(STATUS \"Installing: \${target}\")
    file(WRITE \"\${target}\" \"\${entry}\")
  ")
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${program}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()
