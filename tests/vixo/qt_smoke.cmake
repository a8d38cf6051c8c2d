# The viewer in a real Qt window under Xvfb, in a suite tree of its own: it shows the water job
# that the modeller left, zooms and switches labels from its menu, chooses colour map 2 in
# Setup (which shows the dialog again), overwrites the emphasis list from Setup, and at the close
# box hands the job back to the modeller (a fake that records its arguments).
#   cmake -DVIXO=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_smoke.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(vixo ${VIXO})
qt_colour_files(RASCOL.DEF RASMAP1.DEF RASMAP2.DEF)
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "echo \"$@\" > '${WORK}/job/tavrek.args.tmp' && mv '${WORK}/job/tavrek.args.tmp' '${WORK}/job/tavrek.args'\n")
# The water job the modeller leaves: its atoms and bonds.
file(COPY ${SOURCE_ROOT}/tests/vixo/data/water.AGL ${SOURCE_ROOT}/tests/vixo/data/water.BGL
     DESTINATION ${WORK}/job)

qt_run(vixo "water;1;ITVX"
       40006@1500,40022@500,40008@500,40001@500,click:1002@500,button:1@300,button:1@500,40001@500,click:1018@500,button:1@300,quit@1000
       ${WORK}/transcript.txt 600)
if(NOT transcript MATCHES "status 1 \"water\"" OR transcript MATCHES "message ")
  message(FATAL_ERROR "the job was not shown:\n${transcript}")
endif()
string(REGEX MATCHALL "dialog 101 exit 1" setups "${transcript}")
list(LENGTH setups shows)
if(NOT shows EQUAL 3)
  message(FATAL_ERROR "Setup with map 2 was not shown twice, then once more:\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/job/water.FSA)
  message(FATAL_ERROR "\"Overwrite emphasis file\" wrote no water.FSA:\n${transcript}")
endif()
if(NOT transcript MATCHES "hand over \"c:\\\\vurnel\\\\bin\\\\tavrek.exe\" \"water\" \"1:\" \"ITVX\"")
  message(FATAL_ERROR "no hand-back at the close box:\n${transcript}")
endif()
qt_wait_for(${WORK}/job/tavrek.args 120)
file(READ ${WORK}/job/tavrek.args args)
if(NOT args STREQUAL "water 1: ITVX\n")
  message(FATAL_ERROR "the modeller was not started on the job: '${args}'\n${transcript}")
endif()
message(STATUS "vixo showed the job in a Qt window and handed it back")
