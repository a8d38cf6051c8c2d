# tavrek9's Tinker commands and relative moves in a real Qt window under Xvfb with the fake
# Tinker: Minimize or Optimize from the toolbar, Move Molecule Relative (Return while
# picking), Dynamics with dialog 109 and no Replay, then Exit keeping the movie files.
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_runs.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/job ${WORK}/root/tovb)
file(CREATE_LINK ${TAVREK9} ${WORK}/root/vurnel/bin/tavrek9 SYMBOLIC)
file(WRITE ${WORK}/root/vurnel/bin/vurnel "#!/bin/sh\nexit 0\n")
file(CHMOD ${WORK}/root/vurnel/bin/vurnel PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
foreach(p MINIMIZE OPTIMIZE ANNEAL DYNAMIC VIBRATE ANALYZE spacefill)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/tinker ${WORK}/root/tovb/${p} SYMBOLIC)
endforeach()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
execute_process(
  COMMAND ${XVFB_RUN} -a env
          KIT_TEST_MENU=tool:40008@1500,tool:40032@1500,menu:30002@100,40035@500,tool:40030@1000,button:1@1000,box:2@1500,40020@1000,box:2@500
          KIT_LOG=${WORK}/transcript.txt ${WORK}/root/vurnel/bin/tavrek9 water 2
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 100)
file(READ ${WORK}/transcript.txt text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tavrek9 ended with ${rc}:\n${text}")
endif()
file(READ ${WORK}/job/tinker_calls.log calls)
if(NOT calls MATCHES "^MINIMIZE water.xyz key=water.key answers=\\|0.01\nDYNAMIC water.xyz key=water.key answers=\\|3000\\|1\\|0.1\\|1\n$")
  message(FATAL_ERROR "MINIMIZE and DYNAMIC were not run as expected:\n${calls}\n${text}")
endif()
if(NOT text MATCHES "menu 30002" OR NOT EXISTS ${WORK}/job/MV003.INS OR EXISTS ${WORK}/job/water.xyz_2)
  message(FATAL_ERROR "the moves or the movie did not run:\n${text}")
endif()
message(STATUS "tavrek9 ran Tinker and the relative moves in a Qt window")
