# The display mode's everyday commands in a real Qt window under Xvfb, driven through the menus,
# the toolbars and the dialogs' own buttons: Open (its file dialog closed), Setup (OK), Hard copy
# (both dialogs confirmed), the build mode entered (all of its toolbar in the window), D2H there,
# left by End Build Mode, and Exit; then methane built from an empty job through the
# semi-modeless Build Options dialog, which must fit a screen 768 pixels high. The program must
# end by itself each time with the picture and the job files written.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_commands.cmake
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
qt_suite_tree()
# Heavy water, so that D2H in the build mode has something to change.
file(WRITE ${WORK}/job/water.XYZ
     "     3 water\n"
     "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
     "     2  D1     0.000000    0.763239   -0.477047    21     1\n"
     "     3  D2     0.000000   -0.763239   -0.477047    21     1\n")
set(steps 40005@1500 close@1000 40004@1000 button:1@1000 40064@1000 button:1@1000 button:1@1000
          40003@2000 tools@1000 40077@500 40056@1500 40020@1500)
qt_run_tavrek("${steps}" ${WORK}/job/water.XYZ ${WORK}/transcript.txt 600)
qt_expect_in_transcript("file dialog \"Find the XYZ Input File\" -> cancel" "dialog 106 exit 1"
                        "dialog 112 exit 1" "dialog 113 exit 1" "menu 30003" "toolbar 30103"
                        "status 10 \"Build Idle\"" "toolbar 30103 in 800 px hidden none")
# Leaving the build mode puts the display mode's menu back after the build mode's.
string(FIND "${transcript}" "menu 30003" build_at REVERSE)
string(FIND "${transcript}" "menu 30001" display_at REVERSE)
if(display_at LESS build_at)
  message(FATAL_ERROR "the display menu was not restored after the build mode:\n${transcript}")
endif()
# The first proposed picture name, PNG at the preset 1280 x 960.
if(NOT EXISTS ${WORK}/job/water_01.png)
  message(FATAL_ERROR "no picture water_01.png:\n${transcript}")
endif()
file(READ ${WORK}/job/water_01.png header OFFSET 16 LIMIT 8 HEX)
if(NOT header STREQUAL "00000500000003c0")
  message(FATAL_ERROR "water_01.png is not 1280 x 960 (header ${header})")
endif()
# D2H reached the job structure file; the job log was written.
file(READ ${WORK}/job/water.XYZ xyz)
if(xyz MATCHES " D[12] " OR NOT xyz MATCHES " H1 ")
  message(FATAL_ERROR "D2H did not reach water.XYZ:\n${xyz}\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/job/water.GEO)
  message(FATAL_ERROR "the job log was not written:\n${transcript}")
endif()

# An empty job: the first event in the build mode opens the Build Options dialog, whose OK
# builds the preset tetrahedral carbon with its four hydrogens.
file(WRITE ${WORK}/job/empty.XYZ "     0 empty\n")
qt_run_tavrek(40003@1500,40077@1500,size@1500,button:1@500,40056@2000,40020@1500
              ${WORK}/job/empty.XYZ ${WORK}/transcript2.txt 600 " on the empty job")
file(READ ${WORK}/job/empty.XYZ xyz)
if(NOT transcript MATCHES "dialog 102 shown" OR NOT xyz MATCHES "^     5 ")
  message(FATAL_ERROR "no methane was built:\n${xyz}\n${transcript}")
endif()
if(NOT transcript MATCHES "dialog 102 size ([0-9]+)x([0-9]+)")
  message(FATAL_ERROR "the size of the Build Options dialog was not reported:\n${transcript}")
elseif(CMAKE_MATCH_2 GREATER 760 OR CMAKE_MATCH_1 GREATER 1024)
  message(FATAL_ERROR "the Build Options dialog (${CMAKE_MATCH_1} x ${CMAKE_MATCH_2}) does not "
                      "fit a screen of 1024 x 768")
endif()
message(STATUS "Open, Setup, Hard copy and the build mode ran in a Qt window")
