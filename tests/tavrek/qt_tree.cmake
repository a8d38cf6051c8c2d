# What the Qt window tests share: a suite tree in ${WORK}/root with the program under test linked
# in, an empty job folder ${WORK}/job, small fake programs, a run of the program there under Xvfb
# and the checks of its transcript.

# Bounds against a hang, never measures of speed: each far above what it guards on a busy machine,
# times SUITE_TEST_TIME_SCALE (a whole number from 1 to 100, 1 when unset) for busier machines.
set(qt_time_scale 1)
if(NOT "$ENV{SUITE_TEST_TIME_SCALE}" STREQUAL "")
  set(qt_time_scale "$ENV{SUITE_TEST_TIME_SCALE}")
  if(NOT qt_time_scale MATCHES "^[0-9][0-9]?[0-9]?$" OR qt_time_scale LESS 1 OR qt_time_scale GREATER 100)
    message(FATAL_ERROR "SUITE_TEST_TIME_SCALE \"${qt_time_scale}\" is no whole number from 1 to 100")
  endif()
endif()

# `var` set to the bound of `seconds`: the seconds times the scale.
function(qt_bound var seconds)
  math(EXPR bound "${seconds} * ${qt_time_scale}")
  set(${var} ${bound} PARENT_SCOPE)
endfunction()

# Runs the command (the words after `timeout`, none holding a ';') under xvfb-run, and QT_RUN_PREFIX around both when
# set, in `folder`, bounded by qt_bound(`timeout`). `var` gets the command's own exit status, which
# a shell inside xvfb-run writes to a file: xvfb-run's own status would hide it (5 when it cannot
# clean up its temporary folder). A run cut at its bound, or whose command never ended, sets
# `var` to a text that says so. What the run wrote to standard error is shown and left in
# qt_xvfb_errors.
function(qt_xvfb_run var folder timeout)
  qt_bound(bound ${timeout})
  set(status_file ${WORK}/exit_status)
  file(REMOVE ${status_file} ${status_file}.tmp)
  execute_process(
    COMMAND ${QT_RUN_PREFIX} ${XVFB_RUN} -a
            sh -c "\"$@\"; s=$?; echo $s > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"; exit $s" ${status_file} ${ARGN}
    WORKING_DIRECTORY ${folder}
    RESULT_VARIABLE rc
    ERROR_VARIABLE errors
    TIMEOUT ${bound})
  if(NOT errors STREQUAL "")
    message("${errors}")
  endif()
  set(qt_xvfb_errors "${errors}" PARENT_SCOPE)
  if(EXISTS ${status_file})
    file(STRINGS ${status_file} status LIMIT_COUNT 1)
  elseif(rc MATCHES "timeout")
    set(status "no end within ${bound} s")
  else()
    set(status "no exit status (xvfb-run: ${rc})")
  endif()
  set(${var} "${status}" PARENT_SCOPE)
endfunction()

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
# A run whose program does not end with 0 (QT_RUN_EXIT when set) within qt_bound(`timeout`) stops
# the test; what follows the arguments is added to its message. QT_RUN_PREFIX and QT_RUN_INNER,
# when set, are commands that the run goes through: the first around the X server too, the
# second around the program alone.
function(qt_run name args steps log timeout)
  string(REPLACE ";" "," steps "${steps}")
  string(TIMESTAMP start "%s")
  qt_xvfb_run(status ${WORK}/job ${timeout} ${QT_RUN_INNER} env KIT_TEST_MENU=${steps} KIT_LOG=${log}
              ${WORK}/root/vurnel/bin/${name} ${args})
  string(TIMESTAMP end "%s")
  math(EXPR took "${end} - ${start}")
  message(STATUS "${name} ran ${took} s${ARGN}")
  set(text "")
  if(EXISTS ${log})
    file(READ ${log} text)
  endif()
  if(NOT DEFINED QT_RUN_EXIT)
    set(QT_RUN_EXIT 0)
  endif()
  if(NOT status STREQUAL QT_RUN_EXIT)
    message(FATAL_ERROR "${name} ended with ${status}${ARGN}:\n${text}")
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

# Waits for `path`, which a program started in the background writes; stops the test when it has
# not come within qt_bound(`seconds`).
function(qt_wait_for path seconds)
  qt_bound(bound ${seconds})
  string(TIMESTAMP start "%s")
  while(NOT EXISTS ${path})
    string(TIMESTAMP now "%s")
    math(EXPR waited "${now} - ${start}")
    if(waited GREATER bound)
      message(FATAL_ERROR "no ${path} within ${bound} s")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
  endwhile()
endfunction()
