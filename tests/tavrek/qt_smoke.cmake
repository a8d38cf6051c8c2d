# The modeller in a real Qt window under Xvfb, in a suite tree of its own: it opens the water job,
# shows every toolbar button in its window of 800 pixels, takes "Redraw screen" and "Exit" from
# the menu and ends with its job files written.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_smoke.cmake
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
qt_run_tavrek(tools@1500,40060@100,40020@3000 ${WORK}/job/water.XYZ ${WORK}/transcript.txt 600)
if(NOT transcript MATCHES "toolbar 30101 in 800 px hidden none")
  message(FATAL_ERROR "toolbar buttons are hidden at 800 pixels:\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/job/water.GEO OR NOT EXISTS ${WORK}/job/water.AGL)
  message(FATAL_ERROR "the job files were not written:\n${transcript}")
endif()
if(NOT transcript MATCHES "status 4 \"   3\"")
  message(FATAL_ERROR "the atom count was not shown:\n${transcript}")
endif()
message(STATUS "tavrek ran in a Qt window and wrote the job files")
