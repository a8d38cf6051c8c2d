# The Tinker mode in a real Qt window under Xvfb with the fake Tinker: Use Tinker from the
# toolbar, Minimize or Optimize, Analyze Energy, Vibrate structure (dialog 105 left at mode 0)
# and Spacefill properties (dialog 108 as loaded) from the mode's toolbar, End Tinker and Exit;
# the fake's calls, the adopted structure and the energy line of the job log are left.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_tinker.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
file(WRITE ${WORK}/job/tinker_calls.log "")  # appended to by every call
file(MAKE_DIRECTORY ${WORK}/root/tovb)
foreach(p MINIMIZE OPTIMIZE ANNEAL DYNAMIC VIBRATE ANALYZE spacefill)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/tinker ${WORK}/root/tovb/${p} SYMBOLIC)
endforeach()
qt_run_tavrek("tool:40013@1500,menu:30006@100,tool:40008@1500,tool:40021@1500,tool:40027@1500,button:1@1000,tool:40028@1500,button:1@1000,40001@3000,40020@1000"
              ${WORK}/job/water.XYZ ${WORK}/transcript.txt 600)
file(READ ${WORK}/job/tinker_calls.log calls)
if(NOT calls STREQUAL "MINIMIZE water.xyz key=water.key answers=|0.01
ANALYZE water.xyz key=water.key answers=|E
VIBRATE water.xyz key=water.key answers=|0|0
spacefill water.xyz key=water.key answers=|1|Y|N\n")
  message(FATAL_ERROR "Tinker was not run as expected:\n${calls}\n${transcript}")
endif()
file(READ ${WORK}/job/water.GEO log)
if(NOT log MATCHES " Tinker energy = ")
  message(FATAL_ERROR "no energy in the job log:\n${log}\n${transcript}")
endif()
if(NOT transcript MATCHES "menu 30006" OR EXISTS ${WORK}/job/water.xyz_2)
  message(FATAL_ERROR "the Tinker mode did not adopt the result:\n${transcript}")
endif()
if(NOT transcript MATCHES "dialog 105" OR NOT transcript MATCHES "dialog 108")
  message(FATAL_ERROR "dialogs 105 and 108 were not shown:\n${transcript}")
endif()
message(STATUS "the Tinker mode ran MINIMIZE, ANALYZE, VIBRATE and spacefill in a Qt window")
