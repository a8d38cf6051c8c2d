# tavrek9's build mode in a real Qt window under Xvfb: "Start Build Mode", Duplicate, "Return to
# Display Mode", then "Switch to Tavrek-X" writes the job: water doubled to six atoms.
#   cmake -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_build.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/job)
file(CREATE_LINK ${TAVREK9} ${WORK}/root/vurnel/bin/tavrek9 SYMBOLIC)
file(WRITE ${WORK}/root/vurnel/bin/tavrek "#!/bin/sh\necho \"$@\" > ${WORK}/tavrek.args\n")
file(CHMOD ${WORK}/root/vurnel/bin/tavrek PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
execute_process(
  COMMAND ${XVFB_RUN} -a env KIT_TEST_MENU=40003@1500,menu:30003,40037@500,40056@1000,40024@1000
          KIT_LOG=${WORK}/transcript.txt ${WORK}/root/vurnel/bin/tavrek9 water 2 TX
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE rc
  TIMEOUT 100)
file(READ ${WORK}/transcript.txt text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tavrek9 ended with ${rc}:\n${text}")
endif()
if(NOT text MATCHES "menu 30003.*toolbar 30103.*menu 30001")
  message(FATAL_ERROR "the build mode's menu and toolbar did not come and go:\n${text}")
endif()
file(GLOB xyz ${WORK}/job/water.xyz ${WORK}/job/water.XYZ)
list(GET xyz 0 first)
file(STRINGS ${first} lines LIMIT_COUNT 1)
if(NOT lines MATCHES "^ +6")
  message(FATAL_ERROR "Duplicate did not give six atoms: \"${lines}\"\n${text}")
endif()
message(STATUS "tavrek9's build mode ran in a Qt window")
