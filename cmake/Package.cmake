# The Debian package (scripts/package runs cpack in a build folder): what
# cmake --install puts under /usr, plus the udev rule and the files Debian
# asks of every package. Depends: come from dpkg-shlibdeps on the built
# programs, so they follow the libraries the build really linked.
set(DRAVOLT_PACKAGE_MAINTAINER "The Dravolt developers <dravolt@dravolt.org>" CACHE STRING
  "Maintainer field of the Debian package")
set(DRAVOLT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/dravolt)

install(FILES ${CMAKE_SOURCE_DIR}/resources/package/60-dravolt.rules DESTINATION lib/udev/rules.d)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright DESTINATION ${DRAVOLT_DOC_DIR})
configure_file(${CMAKE_SOURCE_DIR}/resources/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
execute_process(COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/package/changelog)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz DESTINATION ${DRAVOLT_DOC_DIR})
# The commented recipe a line starts its own `dravolt station` recipe from.
install(FILES ${CMAKE_SOURCE_DIR}/resources/station-recipe.ini DESTINATION ${DRAVOLT_DOC_DIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravolt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install writes the desktop entries with the launchers' full paths: the
# staging folder must be DESTDIR, with the prefix the one on the target.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${DRAVOLT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator and flash updater for Dravolt stepper-motor drives")
# The long description; CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION "Dravolt Configurator talks to one Dravolt closed-loop stepper-motor drive
over a serial line (Modbus RTU): it reads and edits its parameters, shows
its state, moves the motor and computes move profiles. Relodex reprograms
the drive's flash. The command-line tool dravolt does the same jobs from a
shell or a script, and the simulator dravolt-sim stands in for a drive.
Dravolt Station is the end-of-line station's board: one tile per port,
PASS and FAIL at a glance.")
include(CPack)
