# tavrek9 in a real Qt window under Xvfb, started as the modeller starts it ("water 2 TX"): it
# draws water, turns it, switches the labels on, takes "Switch to Tavrek-X" and hands the job
# back to the modeller (here a script that writes its arguments).
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_smoke.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/job)
file(CREATE_LINK ${TAVREK9} ${WORK}/root/vurnel/bin/tavrek9 SYMBOLIC)
file(WRITE ${WORK}/root/vurnel/bin/tavrek "#!/bin/sh\necho \"$@\" > ${WORK}/tavrek.args\n")
file(CHMOD ${WORK}/root/vurnel/bin/tavrek PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
execute_process(
  COMMAND ${XVFB_RUN} -a env KIT_TEST_MENU=tools@1500,40005@300,40024@1000
          KIT_LOG=${WORK}/transcript.txt ${WORK}/root/vurnel/bin/tavrek9 water 2 TX
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 100)
file(READ ${WORK}/transcript.txt text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tavrek9 ended with ${rc}:\n${text}")
endif()
if(NOT text MATCHES "toolbar 30101 in 800 px hidden none")
  message(FATAL_ERROR "toolbar buttons are hidden at 800 pixels:\n${text}")
endif()
foreach(i 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)
  if(NOT EXISTS ${WORK}/tavrek.args)
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.25)
  endif()
endforeach()
file(READ ${WORK}/tavrek.args args)
if(NOT args STREQUAL "water 2 T9\n")
  message(FATAL_ERROR "the job was not handed back as \"water 2 T9\": \"${args}\"\n${text}")
endif()
if(NOT EXISTS ${WORK}/job/water.MAT OR NOT EXISTS ${WORK}/job/water.AGL)
  message(FATAL_ERROR "the view and job files were not written:\n${text}")
endif()
message(STATUS "tavrek9 ran in a Qt window and handed the job back")
