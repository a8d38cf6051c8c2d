# "Run Vixo" in real Qt windows under Xvfb: the modeller opens the water job and hands it to the
# viewer, which shows it, zooms and at its close box hands the job back to the modeller (there
# a wrapper that records the hand-back's arguments).
#   cmake -DTAVREK=<program> -DVIXO=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source>
#         -DWORK=<folder> -P qt_run_vixo.cmake
file(REMOVE_RECURSE ${WORK})
set(bin ${WORK}/root/vurnel/bin)
file(MAKE_DIRECTORY ${bin} ${WORK}/root/vurnel/PALDIR ${WORK}/root/tavrek/scratch ${WORK}/job)
file(COPY ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASCOL.DEF
          ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASMAP1.DEF
     DESTINATION ${WORK}/root/vurnel/PALDIR)
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
file(CREATE_LINK ${TAVREK} ${bin}/tavrek.real SYMBOLIC)
file(CREATE_LINK ${VIXO} ${bin}/vixo.real SYMBOLIC)
# The modeller's hand-back start is recorded; any other start runs the modeller.
file(WRITE ${bin}/tavrek "#!/bin/sh\ncase \"$*\" in *ITVX*) echo \"$@\" > '${WORK}/job/tavrek.args'; exit 0;; esac\n"
                         "exec '${bin}/tavrek.real' \"$@\"\n")
file(WRITE ${bin}/vixo "#!/bin/sh\nKIT_TEST_MENU=40006@2000,quit@1500 KIT_LOG='${WORK}/vixo.txt' exec '${bin}/vixo.real' \"$@\"\n")
file(CHMOD ${bin}/tavrek ${bin}/vixo PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The display goes with xvfb-run's first process, so that one waits for the hand-back.
execute_process(
  COMMAND ${XVFB_RUN} -a sh -c
          "KIT_TEST_MENU=40065@1500 KIT_LOG='${WORK}/tavrek.txt' '${bin}/tavrek' '${WORK}/job/water.XYZ'; i=0; while [ ! -f '${WORK}/job/tavrek.args' ] && [ $i -lt 300 ]; do sleep 0.2; i=$((i+1)); done"
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 110)
file(READ ${WORK}/tavrek.txt modeller)
if(NOT modeller MATCHES "hand over \"c:\\\\vurnel\\\\bin\\\\vixo.exe\" \"water\" \"1\" \"ITVX\"")
  message(FATAL_ERROR "the modeller did not hand the job to the viewer:\n${modeller}")
endif()
if(NOT EXISTS ${WORK}/vixo.txt)
  message(FATAL_ERROR "the viewer did not start")
endif()
file(READ ${WORK}/vixo.txt viewer)
if(NOT viewer MATCHES "status 1 \"water\"" OR viewer MATCHES "message ")
  message(FATAL_ERROR "the viewer did not show the job:\n${viewer}")
endif()
if(NOT EXISTS ${WORK}/job/tavrek.args)
  message(FATAL_ERROR "the viewer did not hand the job back:\n${viewer}")
endif()
file(READ ${WORK}/job/tavrek.args args)
if(NOT args STREQUAL "water 1: ITVX\n")
  message(FATAL_ERROR "the hand-back was '${args}':\n${viewer}")
endif()
message(STATUS "Run Vixo showed the job in the viewer and its close handed it back")
