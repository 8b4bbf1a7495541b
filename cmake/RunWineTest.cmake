# cmake -DPROGRAM=test.exe -DOUTPUT=file.txt [-DPLATFORM=offscreen] -P RunWineTest.cmake
# Runs a QtTest program under Wine, a window test on PLATFORM (Wine passes no
# QT_* variable on), with its output written to OUTPUT (QtTest's output
# reaches a pipe under Wine only that way), then shows that output; fails as
# the program does.
file(REMOVE ${OUTPUT})
set(platform)
if(PLATFORM)
  set(platform -platform ${PLATFORM})
endif()
execute_process(COMMAND wine ${PROGRAM} ${platform} -o ${OUTPUT},txt RESULT_VARIABLE result)
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} text)
  message("${text}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${result}")
endif()
