# The MOPAC mode in a real Qt window under Xvfb, driven through the toolbar, the mode's menu and
# the dialogs' own buttons: Use Mopac, NewInput left by Run Mopac (MOPAC 2016 ticked, as a
# marker file of an earlier run leaves it) with Debian's MOPAC, the listing read back, End and
# Exit; then Run with the box unticked and no MOPAC 6, whose message names where it looked.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_mopac.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
file(WRITE ${WORK}/job/WATER.XYZ
     "     3 water\n"
     "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
     "     2  H1     0.000000    0.763239   -0.477047    21     1\n"
     "     3  H2     0.000000   -0.763239   -0.477047    21     1\n")
file(WRITE ${WORK}/job/MOP2016.TXT "")
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,button:3@1500,40001@3000,40020@1500 ${WORK}/job/WATER.XYZ
              ${WORK}/transcript.txt 600)
foreach(want "menu 30004" "dialog 107 exit 3" "status 9 \"Mopac finished structure updated\""
             "menu 30001")
  string(FIND "${transcript}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the transcript lacks '${want}':\n${transcript}")
  endif()
endforeach()
file(READ ${WORK}/job/WATER_chg.log chg)
if(NOT chg MATCHES "^#MOP atom charges\nO1  ")
  message(FATAL_ERROR "no charges log:\n${chg}\n${transcript}")
endif()

# MOPAC 6 is not there: with "Mopac2016" unticked Run says so and runs nothing. (Without the
# marker file the box starts ticked all the same, since MOPAC 2016 is the only MOPAC found.)
file(REMOVE ${WORK}/job/MOP2016.TXT)
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,click:1072@1500,button:3@500,box:1@1000,40001@1500,40020@1500
              ${WORK}/job/WATER.XYZ ${WORK}/transcript2.txt 600 " without MOPAC 6")
if(NOT transcript MATCHES "MOPAC 6 was not found. Looked for: " OR transcript MATCHES "run wait")
  message(FATAL_ERROR "Run without MOPAC 6:\n${transcript}")
endif()
message(STATUS "Use Mopac, NewInput, Run, End and the missing engine ran in a Qt window")
