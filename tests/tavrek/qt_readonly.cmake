# The modeller in a real Qt window under Xvfb on a job in a folder it may not write to: the failed
# save is told once (its box answered once), the window is repainted and redrawn, and Exit ends
# the program (exit code 1: the job was not saved) with the job's file as it was. A box at every
# repaint would never let Exit come.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_readonly.cmake
#
# Root writes to any folder, so a root run drops that right: through a user namespace (the
# folder's owner then counts as any other user), else as the user nobody; the first way that
# works here is taken.
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
set(folder ${WORK}/readonly)
if(EXISTS ${folder})
  file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endif()
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${folder}/water.XYZ COPYONLY)
file(READ ${folder}/water.XYZ before)
set(read_only OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${folder} DIRECTORY_PERMISSIONS ${read_only})

# Whether a run through `prefix` may start the modeller and write to the suite tree but not to
# the job's folder.
function(drops_write prefix result)
  execute_process(
    COMMAND ${prefix} sh -c "test -x \"$1\" && ! (: > \"$2/probe\") 2>/dev/null && : > \"$3/probe\""
            sh ${TAVREK} ${folder} ${WORK}/root/vurnel/PALDIR
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  file(REMOVE ${WORK}/root/vurnel/PALDIR/probe)
  if(rc EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# A way: where it goes (around the X server too, or around the modeller alone) and its command,
# the words joined by "|". A user namespace is for the modeller alone, as the X server there
# would find its socket folder owned by nobody; nobody runs the X server too, which it must
# reach with its own key.
set(ways "inner|env")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  # As nobody, the suite tree and the transcript's folder must be open to everyone.
  file(GLOB_RECURSE tree LIST_DIRECTORIES true ${WORK}/root/*)
  foreach(p ${WORK} ${WORK}/job ${WORK}/root ${tree})
    if(IS_DIRECTORY ${p} AND NOT IS_SYMLINK ${p})
      file(CHMOD ${p} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_WRITE
           GROUP_EXECUTE WORLD_READ WORLD_WRITE WORLD_EXECUTE)
    endif()
  endforeach()
  # The runtime folder of the namespace's user, kept in the tree.
  file(MAKE_DIRECTORY ${WORK}/runtime)
  file(CHMOD ${WORK}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ways "inner|unshare|--user|env|XDG_RUNTIME_DIR=${WORK}/runtime"
           "outer|setpriv|--reuid=65534|--regid=65534|--clear-groups|env|HOME=${WORK}")
  if(DEFINED WAY)  # -DWAY=outer tries only that way
    list(FILTER ways INCLUDE REGEX "^${WAY}[|]")
  endif()
endif()
set(chosen "")
foreach(way IN LISTS ways)
  string(REPLACE "|" ";" way "${way}")
  list(POP_FRONT way where)
  drops_write("${way}" works)
  if(works)
    set(chosen "${way}")
    break()
  endif()
endforeach()
if(chosen STREQUAL "")
  message(FATAL_ERROR "no way was found to run without the right to write to ${folder}")
endif()
message(STATUS "the modeller runs through: ${chosen}")
if(where STREQUAL "outer")
  set(QT_RUN_PREFIX ${chosen})
else()
  set(QT_RUN_INNER ${chosen})
endif()

# The job's files could not be written at the end either: the modeller ends with 1.
set(QT_RUN_EXIT 1)
qt_run_tavrek(box:1@2000,40060@1000,40060@1000,40020@1000 ${folder}/water.XYZ
              ${WORK}/transcript.txt 600 " on the read-only folder")
file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE ${read_only})

string(REGEX MATCHALL "cannot create" told "${transcript}")
list(LENGTH told times)
if(NOT times EQUAL 1)
  message(FATAL_ERROR "the failed save was told ${times} times, not once:\n${transcript}")
endif()
# The display mode went on after the box: its loop head came round for the repaints and the
# commands.
string(FIND "${transcript}" "cannot create" at)
string(SUBSTRING "${transcript}" ${at} -1 after_box)
string(REGEX MATCHALL "status 10 \"Display Idle\"" rounds "${after_box}")
list(LENGTH rounds rounds)
if(rounds LESS 3)
  message(FATAL_ERROR "the display mode did not go on after the box:\n${transcript}")
endif()
file(READ ${folder}/water.XYZ after)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "water.XYZ changed:\n${after}")
endif()
message(STATUS "a job in a read-only folder was shown, told once and left by Exit")
