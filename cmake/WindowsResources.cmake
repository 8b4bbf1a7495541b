# The Windows programs' resources: an icon made at build time from the same
# SVG as the Linux desktop's, a version resource with the project's version
# (project() in the top CMakeLists.txt, the one place it is set) and an
# application manifest, compiled by windres into each .exe.
#
# dravolt_windows_resources(TARGET SVG DESCRIPTION): gives TARGET its icon
# (from resources/icons/SVG), its version and the description Explorer shows.
if(NOT WIN32)
  function(dravolt_windows_resources)
  endfunction()
  return()
endif()
enable_language(RC)
find_program(DRAVOLT_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(DRAVOLT_ICOTOOL icotool REQUIRED)

set(DRAVOLT_PUBLISHER "The Dravolt developers")
set(DRAVOLT_COPYRIGHT "Copyright (C) 2026 The Dravolt developers. GPL 3 or later.")
# The four numbers of a Windows version: 1.0.0.4 -> 1,0,0,4.
set(DRAVOLT_RC_VERSION_COMMAS
  "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
# The sizes Explorer, the task bar and the Start menu ask for, at 100% to
# 200%; the largest kept as PNG inside the .ico, as Windows expects it.
set(DRAVOLT_ICON_SIZES 16 20 24 32 40 48 64)
set(DRAVOLT_ICON_PNG_SIZE 256)

function(dravolt_windows_resources target svg description)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(source ${CMAKE_SOURCE_DIR}/resources/icons/${svg})
  set(pngs)
  set(rendering)
  foreach(size ${DRAVOLT_ICON_SIZES} ${DRAVOLT_ICON_PNG_SIZE})
    list(APPEND rendering COMMAND ${DRAVOLT_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${size}.png ${source})
    if(size EQUAL DRAVOLT_ICON_PNG_SIZE)
      list(APPEND pngs -r ${dir}/${size}.png)
    else()
      list(APPEND pngs ${dir}/${size}.png)
    endif()
  endforeach()
  set(DRAVOLT_RC_ICON ${dir}/${target}.ico)
  add_custom_command(OUTPUT ${DRAVOLT_RC_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${rendering}
    COMMAND ${DRAVOLT_ICOTOOL} -c -o ${DRAVOLT_RC_ICON} ${pngs}
    DEPENDS ${source}
    COMMENT "Icon of ${target}.exe from ${svg}")

  set(DRAVOLT_RC_NAME ${target})
  set(DRAVOLT_RC_DESCRIPTION "${description}")
  set(DRAVOLT_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.manifest.in ${DRAVOLT_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  # windres reads the icon and the manifest: the .rc's object waits for them.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${DRAVOLT_RC_ICON};${DRAVOLT_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # For the test that reads the resources back.
  set_target_properties(${target} PROPERTIES DRAVOLT_DESCRIPTION "${description}")
endfunction()
