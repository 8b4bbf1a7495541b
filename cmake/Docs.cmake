# Manual pages and the bash completion, written at build time by the programs
# themselves (--man, --bash-completion) from the tables their --help prints:
# a new option cannot miss its page.
#   build/man/PROGRAM.1 (and .1.gz, installed), build/completion/dravolt
set(DRAVOLT_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(man_outputs)
foreach(program dravolt dravolt-sim dravolt-configurator relodex dravolt-station)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${DRAVOLT_MAN_DIR}/${program}.1)
  add_custom_command(OUTPUT ${page} ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVOLT_MAN_DIR}
    COMMAND $<TARGET_FILE:${program}> --man > ${page}
    # -n: no time stamp, so that the same page gives the same package.
    COMMAND gzip -9nkf ${page}
    DEPENDS ${program}
    COMMENT "Manual page ${program}(1)")
  list(APPEND man_outputs ${page})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(DRAVOLT_COMPLETION ${CMAKE_BINARY_DIR}/completion/dravolt)
add_custom_command(OUTPUT ${DRAVOLT_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/completion
  COMMAND $<TARGET_FILE:dravolt> --bash-completion > ${DRAVOLT_COMPLETION}
  DEPENDS dravolt
  COMMENT "Bash completion of dravolt")
add_custom_target(docs ALL DEPENDS ${man_outputs} ${DRAVOLT_COMPLETION})
install(FILES ${DRAVOLT_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
