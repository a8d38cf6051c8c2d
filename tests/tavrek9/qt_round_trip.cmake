# "Switch to Tavrek-9" in real Qt windows under Xvfb: the modeller opens the water job and hands
# it to tavrek9, which shows it and at "Switch to Tavrek-X" hands the job back to the modeller
# (there a wrapper that records the hand-back's arguments).
#   cmake -DTAVREK=<program> -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source>
#         -DWORK=<folder> -P qt_round_trip.cmake
file(REMOVE_RECURSE ${WORK})
set(bin ${WORK}/root/vurnel/bin)
file(MAKE_DIRECTORY ${bin} ${WORK}/root/vurnel/PALDIR ${WORK}/root/tavrek/scratch ${WORK}/job)
file(COPY ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASCOL.DEF
          ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASMAP1.DEF
     DESTINATION ${WORK}/root/vurnel/PALDIR)
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
file(CREATE_LINK ${TAVREK} ${bin}/tavrek.real SYMBOLIC)
file(CREATE_LINK ${TAVREK9} ${bin}/tavrek9.real SYMBOLIC)
# The modeller's hand-back start is recorded; any other start runs the modeller.
file(WRITE ${bin}/tavrek "#!/bin/sh\ncase \"$*\" in *T9*) echo \"$@\" > '${WORK}/job/tavrek.args'; exit 0;; esac\n"
                         "exec '${bin}/tavrek.real' \"$@\"\n")
file(WRITE ${bin}/tavrek9 "#!/bin/sh\nKIT_TEST_MENU=40024@2000 KIT_LOG='${WORK}/tavrek9.txt' exec '${bin}/tavrek9.real' \"$@\"\n")
file(CHMOD ${bin}/tavrek ${bin}/tavrek9 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The display goes with xvfb-run's first process, so that one waits for the hand-back.
execute_process(
  COMMAND ${XVFB_RUN} -a sh -c
          "KIT_TEST_MENU=40040@1500 KIT_LOG='${WORK}/tavrek.txt' '${bin}/tavrek' '${WORK}/job/water.XYZ'; i=0; while [ ! -f '${WORK}/job/tavrek.args' ] && [ $i -lt 300 ]; do sleep 0.2; i=$((i+1)); done"
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 110)
file(READ ${WORK}/tavrek.txt modeller)
if(NOT modeller MATCHES "hand over \"c:\\\\vurnel\\\\bin\\\\tavrek9")
  message(FATAL_ERROR "the modeller did not hand the job to tavrek9:\n${modeller}")
endif()
if(NOT EXISTS ${WORK}/tavrek9.txt)
  message(FATAL_ERROR "tavrek9 did not start:\n${modeller}")
endif()
file(READ ${WORK}/tavrek9.txt second)
if(NOT second MATCHES "status 2 \"water\"" OR second MATCHES "message ")
  message(FATAL_ERROR "tavrek9 did not show the job:\n${second}")
endif()
if(NOT EXISTS ${WORK}/job/tavrek.args)
  message(FATAL_ERROR "tavrek9 did not hand the job back:\n${second}")
endif()
file(READ ${WORK}/job/tavrek.args args)
if(NOT args STREQUAL "water 1 ITX T9\n")
  message(FATAL_ERROR "the hand-back was '${args}':\n${second}")
endif()
message(STATUS "Switch to Tavrek-9 showed the job in tavrek9, which handed it back")
