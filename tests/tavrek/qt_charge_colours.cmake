# "Atom charge colours" ticked in Setup in a real Qt window under Xvfb: the repaints that follow
# the dialog must leave the atoms in their charge colours. The hard copy of the view then shows
# the oxygen, charged +0.5 by the charges log, in the blue of that charge, not in oxygen's red.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_charge_colours.cmake
include(${CMAKE_CURRENT_LIST_DIR}/qt_tree.cmake)
qt_suite_tree()
file(COPY ${SOURCE_ROOT}/data/samples/water.xyz DESTINATION ${WORK}/job)
file(RENAME ${WORK}/job/water.xyz ${WORK}/job/water.XYZ)
file(WRITE ${WORK}/job/water_chg.log
     "#MOP atom charges\n"
     "O1            0.5000\n"
     "H1           -0.2500\n"
     "H2           -0.2500\n")
set(steps 40004@1500 click:1072@1000 button:1@500 40064@2000 button:1@1000 button:1@1000
          40020@2000)
qt_run_tavrek("${steps}" ${WORK}/job/water.XYZ ${WORK}/transcript.txt 600)
qt_expect_in_transcript("dialog 106 exit 1" "dialog 113 exit 1")
set(png ${WORK}/job/water_01.png)
if(NOT EXISTS ${png})
  message(FATAL_ERROR "no picture water_01.png:\n${transcript}")
endif()
# The oxygen lies in the middle of the 1280 x 960 view.
set(px "p{640,480}")
execute_process(
  COMMAND convert ${png} -format "%[fx:int(255*${px}.r+0.5)] %[fx:int(255*${px}.b+0.5)]" info:
  OUTPUT_VARIABLE rb
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ImageMagick cannot read ${png}")
endif()
separate_arguments(rb)
list(GET rb 0 red)
list(GET rb 1 blue)
if(NOT blue GREATER red)
  message(FATAL_ERROR "the oxygen is drawn red ${red}, blue ${blue}: not in its charge colour\n"
                      "${transcript}")
endif()
message(STATUS "the charge colours stayed after Setup: red ${red}, blue ${blue}")
