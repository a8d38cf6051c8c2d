# What the Qt window tests share: a suite tree in ${WORK}/root with the modeller linked in and the
# colour files, an empty job folder ${WORK}/job, and a run of the modeller there under Xvfb.

# The tree, made anew.
macro(qt_suite_tree)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR
       ${WORK}/root/tavrek/scratch ${WORK}/job)
  file(COPY ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASCOL.DEF
            ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASMAP1.DEF
       DESTINATION ${WORK}/root/vurnel/PALDIR)
  file(CREATE_LINK ${TAVREK} ${WORK}/root/vurnel/bin/tavrek SYMBOLIC)
endmacro()

# Runs the modeller on `job` in the job folder with the menu steps (a list or a text with commas)
# and its transcript written to `log`, which is left in `transcript`. A run that does not end
# with 0 within `timeout` seconds stops the test; what follows the arguments is added to its
# message. QT_RUN_PREFIX and QT_RUN_INNER, when set, are commands that the run goes through: the
# first around the X server too, the second around the modeller alone.
function(qt_run_tavrek steps job log timeout)
  string(REPLACE ";" "," steps "${steps}")
  execute_process(
    COMMAND ${QT_RUN_PREFIX} ${XVFB_RUN} -a ${QT_RUN_INNER} env KIT_TEST_MENU=${steps} KIT_LOG=${log}
            ${WORK}/root/vurnel/bin/tavrek ${job}
    WORKING_DIRECTORY ${WORK}/job
    RESULT_VARIABLE rc
    TIMEOUT ${timeout})
  file(READ ${log} text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tavrek ended with ${rc}${ARGN}:\n${text}")
  endif()
  set(transcript "${text}" PARENT_SCOPE)
endfunction()
