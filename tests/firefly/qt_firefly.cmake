# The Firefly mode in a real Qt window under Xvfb, driven through the toolbar, the menu and the
# set-up dialog's own "Run Firefly" button, with the fake Firefly: Use Firefly, NewInput and Run
# Firefly (an optimisation, whose listing is read at once); a Hessian run going on to the
# animation dialog (cancelled), Plot IR with its closing message, ADDtoLumbrikQ without a queue
# folder; End Firefly, Exit; on the 20-atom divinylbenzene job the fake's listings are of.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_firefly.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/firefly ${WORK}/root/vurnel/bin/firefly SYMBOLIC)
configure_file(${SOURCE_ROOT}/tests/data/dvb.XYZ ${WORK}/job/dvb.XYZ COPYONLY)
# The fake's calls log, kept from run to run (a file a run made would go with its results).
file(WRITE ${WORK}/job/firefly_calls.log "")
set(steps 40015@1500 menu:30002@100 40023@1500 button:3@1500 40023@3000 click:1048@1000 button:3@500
          button:2@3000 40002@1500 button:1@1000 box:1@1500 40010@1000 box:1@1000 40001@1500
          40020@1500)
qt_run_tavrek("${steps}" ${WORK}/job/dvb.XYZ ${WORK}/transcript.txt 600)
qt_expect_in_transcript("menu 30002" "dialog 116 exit 3" "status 9 \"Firefly input generated\""
                        "status 9 \"Firefly finished structure updated\"" "dialog 117"
                        "saved dvb_ir.png" "was not queued.")
file(READ ${WORK}/job/firefly_calls.log calls)
if(NOT calls STREQUAL "[-i][dvb.INP][-o][dvb.LST]\n[-i][dvb.INP][-o][dvb.LST]\n")
  message(FATAL_ERROR "Firefly was called as: ${calls}\n${transcript}")
endif()
file(READ ${WORK}/job/dvb.INP deck)
if(NOT deck MATCHES "\n RUNTYP=HESSIAN  ICHARG=  0 MULT=  1 \\$END\n")
  message(FATAL_ERROR "unexpected deck:\n${deck}")
endif()
message(STATUS "The Firefly mode wrote, ran and read back in a Qt window")
