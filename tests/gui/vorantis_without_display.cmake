# Starts vorantis in a GUI way (ARGS: none for the start window, or "/GUI|file") with no
# display (CASE=unset) or one that cannot be reached (CASE=unreachable): it must say why and
# "Cannot create GUI window!" last on standard error (followed by ALSO, if given) and exit with 1,
# never crash.
set(env --unset=QT_QPA_PLATFORM --unset=WAYLAND_DISPLAY)
if(CASE STREQUAL "unset")
  list(APPEND env --unset=DISPLAY)
  set(reason "no display: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset")
else()
  list(APPEND env DISPLAY=:987)
  set(reason "cannot connect to the display")
endif()
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${VORANTIS} ${ARGS}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "expected exit code 1, got '${result}'")
endif()
# Qt may say why it could not connect before that.
set(expected "Vorantis: ${reason}\nCannot create GUI window!\n${ALSO}")
string(LENGTH "${expected}" length)
string(LENGTH "${errors}" total)
math(EXPR start "${total} - ${length}")
if(start LESS 0)
  set(start 0)
endif()
string(SUBSTRING "${errors}" ${start} -1 tail)
if(NOT tail STREQUAL expected)
  message(FATAL_ERROR "unexpected standard error: '${errors}'")
endif()
if(NOT output STREQUAL "")
  message(FATAL_ERROR "nothing belongs on standard output: '${output}'")
endif()
