# tavrek9's Tinker commands and relative moves in a real Qt window under Xvfb with the fake
# Tinker: Minimize or Optimize from the toolbar, Move Molecule Relative (Return while
# picking), Dynamics with dialog 109 and no Replay, then Exit keeping the movie files.
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_runs.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(tavrek9 ${TAVREK9})
file(MAKE_DIRECTORY ${WORK}/root/tovb)
qt_fake_program(${WORK}/root/vurnel/bin/vurnel "exit 0\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
foreach(p MINIMIZE OPTIMIZE ANNEAL DYNAMIC VIBRATE ANALYZE spacefill)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/tinker ${WORK}/root/tovb/${p} SYMBOLIC)
endforeach()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
file(WRITE ${WORK}/job/tinker_calls.log "")  # appended to by every call
qt_run(tavrek9 "water;2"
       tool:40008@1500,tool:40032@1500,menu:30002@100,40035@500,tool:40030@1000,button:1@1000,box:2@1500,40020@1000,box:2@500
       ${WORK}/transcript.txt 600)
file(READ ${WORK}/job/tinker_calls.log calls)
if(NOT calls MATCHES "^MINIMIZE water.xyz key=water.key answers=\\|0.01\nDYNAMIC water.xyz key=water.key answers=\\|3000\\|1\\|0.1\\|1\n$")
  message(FATAL_ERROR "MINIMIZE and DYNAMIC were not run as expected:\n${calls}\n${transcript}")
endif()
if(NOT transcript MATCHES "menu 30002" OR NOT EXISTS ${WORK}/job/MV003.INS OR EXISTS ${WORK}/job/water.xyz_2)
  message(FATAL_ERROR "the moves or the movie did not run:\n${transcript}")
endif()
message(STATUS "tavrek9 ran Tinker and the relative moves in a Qt window")
