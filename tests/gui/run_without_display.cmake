# Runs vorantis-dialogs with no display (CASE=unset) or one that cannot be reached
# (CASE=unreachable) and expects exit code 1 with a message, never a crash.
set(env --unset=QT_QPA_PLATFORM --unset=WAYLAND_DISPLAY)
if(CASE STREQUAL "unset")
  list(APPEND env --unset=DISPLAY)
else()
  list(APPEND env DISPLAY=:987)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${DEMO} ${OUT}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "expected exit code 1, got '${result}'")
endif()
if(NOT errors MATCHES "vorantis-dialogs: (no display|cannot connect to the display)")
  message(FATAL_ERROR "no message on standard error: ${errors}")
endif()
