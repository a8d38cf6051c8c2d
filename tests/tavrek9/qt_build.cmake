# tavrek9's build mode in a real Qt window under Xvfb: "Start Build Mode", Duplicate, "Return to
# Display Mode", then "Switch to Tavrek-X" writes the job: water doubled to six atoms.
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_build.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(tavrek9 ${TAVREK9})
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "echo \"$@\" > ${WORK}/tavrek.args.tmp && mv ${WORK}/tavrek.args.tmp ${WORK}/tavrek.args\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
qt_run(tavrek9 "water;2;TX" 40003@1500,menu:30003,40037@500,40056@1000,40024@1000
       ${WORK}/transcript.txt 600)
if(NOT transcript MATCHES "menu 30003.*toolbar 30103.*menu 30001")
  message(FATAL_ERROR "the build mode's menu and toolbar did not come and go:\n${transcript}")
endif()
file(GLOB xyz ${WORK}/job/water.xyz ${WORK}/job/water.XYZ)
list(GET xyz 0 first)
file(STRINGS ${first} lines LIMIT_COUNT 1)
if(NOT lines MATCHES "^ +6")
  message(FATAL_ERROR "Duplicate did not give six atoms: \"${lines}\"\n${transcript}")
endif()
message(STATUS "tavrek9's build mode ran in a Qt window")
