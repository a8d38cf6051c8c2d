# A hand-over from the modeller and back, in real Qt windows under Xvfb: the modeller opens the
# water job and at menu item ITEM hands it to the successor SUCCESSOR, which is driven by the
# test-hook steps STEPS, must show the job (SHOWN in its transcript, no message box) and hands the
# job back to the modeller; there a wrapper records the hand-back's arguments, which must be BACK.
# The modeller's own hand-over line must match HANDED.
#   cmake -DTAVREK=<program> -DSUCCESSOR_BIN=<program> -DSUCCESSOR=<name> -DITEM=<item>
#         -DSTEPS=<steps> -DSHOWN=<text> -DBACK=<arguments> -DBACK_WORD=<word> -DHANDED=<regex>
#         -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_hand_over.cmake
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
file(REMOVE_RECURSE ${WORK})
set(bin ${WORK}/root/vurnel/bin)
file(MAKE_DIRECTORY ${bin} ${WORK}/root/vurnel/PALDIR ${WORK}/root/tavrek/scratch ${WORK}/job)
file(COPY ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASCOL.DEF
          ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASMAP1.DEF
     DESTINATION ${WORK}/root/vurnel/PALDIR)
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
file(CREATE_LINK ${TAVREK} ${bin}/tavrek.real SYMBOLIC)
file(CREATE_LINK ${SUCCESSOR_BIN} ${bin}/${SUCCESSOR}.real SYMBOLIC)
# The modeller's hand-back start is recorded; any other start runs the modeller.
file(WRITE ${bin}/tavrek "#!/bin/sh\ncase \"$*\" in *${BACK_WORD}*) echo \"$@\" > '${WORK}/job/tavrek.args.tmp' && mv '${WORK}/job/tavrek.args.tmp' '${WORK}/job/tavrek.args'; exit 0;; esac\n"
                         "exec '${bin}/tavrek.real' \"$@\"\n")
file(WRITE ${bin}/${SUCCESSOR} "#!/bin/sh\nKIT_TEST_MENU=${STEPS} KIT_LOG='${WORK}/${SUCCESSOR}.txt' exec '${bin}/${SUCCESSOR}.real' \"$@\"\n")
file(CHMOD ${bin}/tavrek ${bin}/${SUCCESSOR} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The display goes with xvfb-run's first process, so that one waits for the hand-back. A
# display server that xvfb-run -a shares with one just ending can vanish under the second
# program ("could not connect to display"): that run is made once more on a fresh server.
# The run's status is the modeller's own.
qt_bound(back 300)
file(WRITE ${WORK}/hand_over.sh
     "KIT_TEST_MENU=${ITEM}@1500 KIT_LOG='${WORK}/tavrek.txt' '${bin}/tavrek' '${WORK}/job/water.XYZ'\n"
     "s=$?\n"
     "end=$(($(date +%s) + ${back}))\n"
     "while [ ! -f '${WORK}/job/tavrek.args' ] && [ $(date +%s) -le $end ]; do sleep 0.2; done\n"
     "exit $s\n")
foreach(attempt 1 2)
  file(REMOVE ${WORK}/tavrek.txt ${WORK}/${SUCCESSOR}.txt ${WORK}/job/tavrek.args)
  qt_xvfb_run(status ${WORK}/job 600 sh ${WORK}/hand_over.sh)
  if(EXISTS ${WORK}/job/tavrek.args OR NOT qt_xvfb_errors MATCHES "could not connect to display")
    break()
  endif()
endforeach()
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the modeller ended with ${status}")
endif()
file(READ ${WORK}/tavrek.txt modeller)
if(NOT modeller MATCHES "${HANDED}")
  message(FATAL_ERROR "the modeller did not hand the job to ${SUCCESSOR}:\n${modeller}")
endif()
if(NOT EXISTS ${WORK}/${SUCCESSOR}.txt)
  message(FATAL_ERROR "${SUCCESSOR} did not start:\n${modeller}")
endif()
file(READ ${WORK}/${SUCCESSOR}.txt second)
if(NOT second MATCHES "${SHOWN}" OR second MATCHES "message ")
  message(FATAL_ERROR "${SUCCESSOR} did not show the job:\n${second}")
endif()
if(NOT EXISTS ${WORK}/job/tavrek.args)
  message(FATAL_ERROR "${SUCCESSOR} did not hand the job back:\n${second}")
endif()
file(READ ${WORK}/job/tavrek.args args)
if(NOT args STREQUAL "${BACK}\n")
  message(FATAL_ERROR "the hand-back was '${args}':\n${second}")
endif()
message(STATUS "${SUCCESSOR} showed the job and handed it back")
