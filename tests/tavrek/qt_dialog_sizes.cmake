# Every dialog the windowed programs register, shown in a real Qt window under Xvfb and measured
# with its frame: each must fit a screen of 1024 x 760. Then the modeller's IR window (MOPAC
# mode, Properties "IR Spectrum") must lie within the main window's drawing area, leaving its
# menu and toolbar free.
#   cmake -DTAVREK=<program> -DVIXO=<program> -DTAVREK9=<program> -DXVFB_RUN=<xvfb-run>
#         -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_dialog_sizes.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)

# Stops the test when the transcript measured no dialog or one larger than 1024 x 760.
function(expect_dialogs_fit program)
  string(REGEX MATCHALL "dialog [0-9]+ size [0-9]+x[0-9]+" sizes "${transcript}")
  list(LENGTH sizes count)
  if(count LESS 3)
    message(FATAL_ERROR "${program}: only ${count} dialogs were measured:\n${transcript}")
  endif()
  set(large "")
  foreach(s IN LISTS sizes)
    string(REGEX MATCH "dialog ([0-9]+) size ([0-9]+)x([0-9]+)" _ "${s}")
    if(CMAKE_MATCH_2 GREATER 1024 OR CMAKE_MATCH_3 GREATER 760)
      string(APPEND large " ${s};")
    endif()
  endforeach()
  if(large)
    message(FATAL_ERROR "${program}: dialogs larger than 1024 x 760:${large}")
  endif()
  message(STATUS "${program}: ${count} dialogs fit 1024 x 760")
endfunction()

qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
qt_run_tavrek(dialogs@1500,40020@500 ${WORK}/job/water.XYZ ${WORK}/tavrek.txt 600)
expect_dialogs_fit(tavrek)

qt_program_tree(vixo ${VIXO})
qt_colour_files(RASCOL.DEF RASMAP1.DEF)
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "exit 0\n")
file(COPY ${SOURCE_ROOT}/tests/vixo/data/water.AGL ${SOURCE_ROOT}/tests/vixo/data/water.BGL
     DESTINATION ${WORK}/job)
qt_run(vixo "water;1;ITVX" dialogs@1500,quit@500 ${WORK}/vixo.txt 600)
expect_dialogs_fit(vixo)

qt_program_tree(tavrek9 ${TAVREK9})
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "exit 0\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/dir2.def "${WORK}/job\n")
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.xyz COPYONLY)
qt_run(tavrek9 "water;2;TX" dialogs@1500,40024@500 ${WORK}/tavrek9.txt 600)
expect_dialogs_fit(tavrek9)

# The IR window over the modeller's drawing area, from the bands of a run's FORCE listing (a
# MOPAC under its role in hostprogs.def that leaves it; the energy run's UpDate refuses it).
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/WATER.XYZ COPYONLY)
file(WRITE ${WORK}/root/force-mopac
     "#!/bin/sh\ncp '${SOURCE_ROOT}/tests/mopac/data/h2o-force.out' \"\${1%.MOP}.out\"\n")
file(CHMOD ${WORK}/root/force-mopac PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/root/vurnel/PALDIR/hostprogs.def "mopac ${WORK}/root/force-mopac\n")
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,button:3@1500,box:1@3000,40012@1500,button:1@1500,windows@1000,box:1@500,40001@1500,40020@1500
              ${WORK}/job/WATER.XYZ ${WORK}/ir.txt 600)
if(NOT transcript MATCHES "drawing area ([0-9]+)x([0-9]+)\\+([0-9]+)\\+([0-9]+)")
  message(FATAL_ERROR "the drawing area was not reported:\n${transcript}")
endif()
set(area_w ${CMAKE_MATCH_1})
set(area_h ${CMAKE_MATCH_2})
set(area_x ${CMAKE_MATCH_3})
set(area_y ${CMAKE_MATCH_4})
if(NOT transcript MATCHES "child [0-9]+ \"[^\"]*\" ([0-9]+)x([0-9]+)\\+([0-9]+)\\+([0-9]+)")
  message(FATAL_ERROR "the IR window was not reported:\n${transcript}")
endif()
math(EXPR right "${CMAKE_MATCH_3} + ${CMAKE_MATCH_1}")
math(EXPR bottom "${CMAKE_MATCH_4} + ${CMAKE_MATCH_2}")
math(EXPR area_right "${area_x} + ${area_w}")
math(EXPR area_bottom "${area_y} + ${area_h}")
if(CMAKE_MATCH_3 LESS area_x OR CMAKE_MATCH_4 LESS area_y OR right GREATER area_right
   OR bottom GREATER area_bottom)
  message(FATAL_ERROR "the IR window does not lie within the drawing area:\n${transcript}")
endif()
message(STATUS "the IR window lies within the modeller's drawing area")
