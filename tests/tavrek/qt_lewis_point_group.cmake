# Point Group, Align and Lewis in a real Qt window under Xvfb, with our point-group, flatness and
# Lewis-viewer programs in the suite tree: the modeller opens water, clicks PG and Align on the
# toolbar, then Lewis, whose viewer pelgo is shown for a few seconds, then UniqueNames with the
# formula weight from the menu, and leaves through Exit.
#   cmake -DTAVREK=<program> -DSYMMOL=<program> -DTOBREL=<program> -DPELGO=<program>
#         -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_lewis_point_group.cmake
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
qt_suite_tree()
file(CREATE_LINK ${SYMMOL} ${WORK}/root/vurnel/bin/symmol SYMBOLIC)
file(CREATE_LINK ${TOBREL} ${WORK}/root/vurnel/bin/tobrel SYMBOLIC)
# The viewer waits for its close box, which nobody clicks here: it runs under a time limit, with
# a transcript of its own, and leaves its exit status (124 when it was still showing the file).
file(WRITE ${WORK}/pelgo
     "#!/bin/sh\n"
     "KIT_LOG=\"$PWD/pelgo_transcript.txt\" timeout 4 '${PELGO}' \"$@\"\n"
     "echo $? >pelgo.rc\n")
file(COPY ${WORK}/pelgo DESTINATION ${WORK}/root/vurnel/bin
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
qt_run_tavrek(40031@1500,40029@4000,40081@2000,40044@7000,40020@2000 ${WORK}/job/water.XYZ
              ${WORK}/transcript.txt 600)
if(NOT transcript MATCHES "status 7 \"C2v    \"")
  message(FATAL_ERROR "the point group was not shown in status part 7:\n${transcript}")
endif()
if(NOT transcript MATCHES "status 9 \"View down principal axis/symm op\"")
  message(FATAL_ERROR "Align did not turn the model:\n${transcript}")
endif()
file(READ ${WORK}/job/water.GEO geo)
if(NOT geo MATCHES "Point Group = C2v")
  message(FATAL_ERROR "no point-group line in the job log:\n${geo}")
endif()
if(NOT geo MATCHES "O1    1  8    6    8    4    0    0    2   -2")
  message(FATAL_ERROR "no Lewis listing in the job log:\n${geo}")
endif()
if(NOT geo MATCHES "  Formula Wt\\.    18\\.015")
  message(FATAL_ERROR "no formula weight in the job log:\n${geo}")
endif()
if(NOT EXISTS ${WORK}/job/lewis.brt OR NOT EXISTS ${WORK}/job/pelgo.rc)
  message(FATAL_ERROR "the Lewis viewer was not started on lewis.brt:\n${transcript}")
endif()
file(STRINGS ${WORK}/job/pelgo.rc pelgo_rc)
set(pelgo_log "")
if(EXISTS ${WORK}/job/pelgo_transcript.txt)
  file(READ ${WORK}/job/pelgo_transcript.txt pelgo_log)
endif()
if(NOT pelgo_rc EQUAL 124 OR pelgo_log MATCHES "message")
  message(FATAL_ERROR "pelgo did not show lewis.brt (exit ${pelgo_rc}):\n${pelgo_log}")
endif()
message(STATUS "Point Group, Align and Lewis ran in a Qt window")
