# tavrek9 in a real Qt window under Xvfb, started as the modeller starts it ("water 2 TX"): it
# draws water, turns it, switches the labels on, takes "Switch to Tavrek-X" and hands the job
# back to the modeller (here a script that writes its arguments).
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_smoke.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(tavrek9 ${TAVREK9})
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "echo \"$@\" > ${WORK}/tavrek.args.tmp && mv ${WORK}/tavrek.args.tmp ${WORK}/tavrek.args\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
qt_run(tavrek9 "water;2;TX" tools@1500,40005@300,40024@1000 ${WORK}/transcript.txt 600)
if(NOT transcript MATCHES "toolbar 30101 in 800 px hidden none")
  message(FATAL_ERROR "toolbar buttons are hidden at 800 pixels:\n${transcript}")
endif()
qt_wait_for(${WORK}/tavrek.args 120)
file(READ ${WORK}/tavrek.args args)
if(NOT args STREQUAL "water 2 T9\n")
  message(FATAL_ERROR "the job was not handed back as \"water 2 T9\": \"${args}\"\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/job/water.MAT OR NOT EXISTS ${WORK}/job/water.AGL)
  message(FATAL_ERROR "the view and job files were not written:\n${transcript}")
endif()
message(STATUS "tavrek9 ran in a Qt window and handed the job back")
