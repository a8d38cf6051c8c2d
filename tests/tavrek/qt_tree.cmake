# What the Qt window tests share: a suite tree in ${WORK}/root with the program under test linked
# in, an empty job folder ${WORK}/job, small fake programs, a run of the program there under Xvfb
# and the checks of its transcript.

# ${WORK} made anew: the suite tree's bin and PALDIR folders with `program` linked into bin as
# `name`, and the empty job folder.
macro(qt_program_tree name program)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/job)
  file(CREATE_LINK ${program} ${WORK}/root/vurnel/bin/${name} SYMBOLIC)
endmacro()

# The suite's colour files named (RASCOL.DEF, RASMAP1.DEF, ...) copied into the tree's PALDIR.
function(qt_colour_files)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/)
  file(COPY ${files} DESTINATION ${WORK}/root/vurnel/PALDIR)
endfunction()

# The modeller's tree, made anew: the modeller, its scratch folder and the colour files.
macro(qt_suite_tree)
  qt_program_tree(tavrek ${TAVREK})
  file(MAKE_DIRECTORY ${WORK}/root/tavrek/scratch)
  qt_colour_files(RASCOL.DEF RASMAP1.DEF)
endmacro()

# An executable shell script at `path` running the shell text `body`: a fake of a program the
# one under test starts.
function(qt_fake_program path body)
  file(WRITE ${path} "#!/bin/sh\n${body}")
  file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Runs the tree's program `name` with the words `args` in the job folder with the menu steps (a
# list or a text with commas) and its transcript written to `log`, which is left in `transcript`.
# A run that does not end with 0 (QT_RUN_EXIT when set) within `timeout` seconds stops the test;
# what follows the arguments is added to its message. QT_RUN_PREFIX and QT_RUN_INNER, when set, are commands that
# the run goes through: the first around the X server too, the second around the program alone.
function(qt_run name args steps log timeout)
  string(REPLACE ";" "," steps "${steps}")
  execute_process(
    COMMAND ${QT_RUN_PREFIX} ${XVFB_RUN} -a ${QT_RUN_INNER} env KIT_TEST_MENU=${steps} KIT_LOG=${log}
            ${WORK}/root/vurnel/bin/${name} ${args}
    WORKING_DIRECTORY ${WORK}/job
    RESULT_VARIABLE rc
    TIMEOUT ${timeout})
  file(READ ${log} text)
  if(NOT DEFINED QT_RUN_EXIT)
    set(QT_RUN_EXIT 0)
  endif()
  if(NOT rc EQUAL QT_RUN_EXIT)
    message(FATAL_ERROR "${name} ended with ${rc}${ARGN}:\n${text}")
  endif()
  set(transcript "${text}" PARENT_SCOPE)
endfunction()

# The modeller run on `job` (see qt_run).
function(qt_run_tavrek steps job log timeout)
  qt_run(tavrek ${job} "${steps}" ${log} ${timeout} ${ARGN})
  set(transcript "${transcript}" PARENT_SCOPE)
endfunction()

# Stops the test unless every text given stands in `transcript`.
function(qt_expect_in_transcript)
  foreach(want IN LISTS ARGN)
    string(FIND "${transcript}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the transcript lacks '${want}':\n${transcript}")
    endif()
  endforeach()
endfunction()

# Waits up to `seconds` for `path`, which a program started in the background writes.
function(qt_wait_for path seconds)
  math(EXPR tenths "${seconds} * 10")
  foreach(i RANGE ${tenths})
    if(EXISTS ${path})
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endforeach()
endfunction()
