# Installs the build BUILD into a prefix below OUT, checks that exactly the program and the
# toolchain were installed, and runs the examples of TOP with the installed vorantis: once with
# KORVALANG_HOME naming the installed toolchain, once finding it through PATH alone. Both runs
# must print what the end-to-end test of the examples expects (with its fixed order of tests)
# and exit with 0.
set(prefix ${OUT}/prefix)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/tmp)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

# No test program, benchmark or demo.
file(GLOB_RECURSE installed LIST_DIRECTORIES true RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
set(expected bin bin/klcompiler bin/vorantis lib lib/korvalang lib/korvalang/compilers
    lib/korvalang/compilers/klcompiler lib/korvalang/residents
    lib/korvalang/residents/Vorantis.res lib/korvalang/subsystems)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: '${installed}'\nexpected: '${expected}'")
endif()

file(GLOB examples RELATIVE ${TOP} ${TOP}/examples/*.kl)
list(SORT examples)
file(READ ${TOP}/tests/e2e/expected/examples.txt expected_output)

function(run_examples how)
  # Colours forced by the environment (a CI log) would change every line.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=FORCE_COLOR --unset=CLICOLOR_FORCE
                          TMPDIR=${OUT}/tmp KORVALANG_SEED=7 ${ARGN}
                          ${prefix}/bin/vorantis /VERBOSE ${examples}
                  WORKING_DIRECTORY ${TOP} TIMEOUT 100
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REGEX REPLACE "\\([0-9]+ min, [0-9]+ sec\\)" "(M min, S sec)" output "${output}")
  if(NOT result STREQUAL "0" OR NOT output STREQUAL expected_output)
    message(FATAL_ERROR "${how}: exit code '${result}'\n${output}\nstandard error:\n${errors}")
  endif()
endfunction()

run_examples("with KORVALANG_HOME" KORVALANG_HOME=${prefix}/lib/korvalang)
run_examples("through PATH" --unset=KORVALANG_HOME "PATH=${prefix}/bin:$ENV{PATH}")
