# Starts the built vorantis as a user does, on the offscreen platform, in the build whose windows
# close once they wait for the user: without arguments (the start window, which saves the
# choices when it closes) or with ARGS ("/GUI|file", a run in the progress window). A build
# without its windows says "Cannot create GUI window!" and exits with 1 instead.
# VORANTIS, HOME_DIR (the toolchain), FIXTURES and OUT (a scratch folder) come from the test.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/config ${OUT}/tmp)
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                        KORVALANG_HOME=${HOME_DIR}
                        XDG_CONFIG_HOME=${OUT}/config TMPDIR=${OUT}/tmp ${VORANTIS} ${ARGS}
                WORKING_DIRECTORY ${FIXTURES} TIMEOUT 60
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "expected exit code 0, got '${result}'; standard error: '${errors}'")
endif()
if(NOT output STREQUAL "")
  message(FATAL_ERROR "nothing belongs on standard output: '${output}'")
endif()
if(ARGS STREQUAL "" AND NOT EXISTS ${OUT}/config/Korvalang/Vorantis.prefs)
  message(FATAL_ERROR "the start window did not save the choices when it closed")
endif()
