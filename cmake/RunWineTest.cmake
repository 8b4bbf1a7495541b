# cmake -DPROGRAM=test.exe -DOUTPUT=file.txt -P RunWineTest.cmake
# Runs a QtTest program under Wine with the offscreen platform (Wine passes no
# QT_* variable on) and its output written to OUTPUT (QtTest's output reaches
# a pipe under Wine only that way), then shows that output; fails as the
# program does.
file(REMOVE ${OUTPUT})
execute_process(COMMAND wine ${PROGRAM} -platform offscreen -o ${OUTPUT},txt RESULT_VARIABLE result)
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} text)
  message("${text}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${result}")
endif()
