# The modeller in a real Qt window under Xvfb, in a suite tree of its own: it opens the water job,
# takes "Redraw screen" and "Exit" from the menu and ends with its job files written.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_smoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/root/tavrek/scratch
     ${WORK}/job)
file(COPY ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASCOL.DEF ${SOURCE_ROOT}/data/suite/vurnel/PALDIR/RASMAP1.DEF
     DESTINATION ${WORK}/root/vurnel/PALDIR)
file(CREATE_LINK ${TAVREK} ${WORK}/root/vurnel/bin/tavrek SYMBOLIC)
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
execute_process(
  COMMAND ${XVFB_RUN} -a env KIT_TEST_MENU=40060@1500,40020@3000 KIT_LOG=${WORK}/transcript.txt
          ${WORK}/root/vurnel/bin/tavrek ${WORK}/job/water.XYZ
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 100)
file(READ ${WORK}/transcript.txt transcript)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tavrek ended with ${rc}:\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/job/water.GEO OR NOT EXISTS ${WORK}/job/water.AGL)
  message(FATAL_ERROR "the job files were not written:\n${transcript}")
endif()
if(NOT transcript MATCHES "status 4 \"   3\"")
  message(FATAL_ERROR "the atom count was not shown:\n${transcript}")
endif()
message(STATUS "tavrek ran in a Qt window and wrote the job files")
