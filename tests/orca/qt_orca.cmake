# The ORCA mode in a real Qt window under Xvfb with the fake ORCA: Use ORCA from the toolbar,
# NewInput saved with the dialog's defaults (a single point), RunOrca answered Yes, End Orca and
# Exit, on the 20-atom divinylbenzene job the fake's listings are of; the deck, the listing, the
# charges log and the helper's Molden file are left. Then, on
# prepared line lists and frames: Plot IR, Plot UVvisible and Animate IR (OK, then Cancel).
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_orca.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
configure_file(${SOURCE_ROOT}/tests/data/dvb.XYZ ${WORK}/job/dvb.XYZ COPYONLY)
file(WRITE ${WORK}/root/vurnel/bin/orca.txt "    1\n")
file(MAKE_DIRECTORY ${WORK}/root/orca)
foreach(p orca orca_pltvib orca_2mkl)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/${p} ${WORK}/root/orca/${p} SYMBOLIC)
endforeach()
file(CREATE_LINK ${SOURCE_ROOT}/tests/orca/data/orca-5.0 ${WORK}/root/orca/samples SYMBOLIC)
# Files of the job's last ORCA run, as a run leaves them: in its record ".<job>.orca.made" (device,
# inode, size, modification time in nanoseconds, name), which the plots and the animation take.
function(orca_recorded job)
  set(text "")
  foreach(f ${ARGN})
    execute_process(COMMAND stat -c "%d %i %s %.9Y" ${WORK}/job/${f} OUTPUT_VARIABLE st
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "." "" st "${st}")
    string(APPEND text "${st} ${f}\n")
  endforeach()
  file(WRITE ${WORK}/job/.${job}.orca.made "${text}")
endfunction()
qt_run_tavrek("tool:40085@1500,menu:30008@100,40002@1000,button:1@1000,40003@1000,box:1@500,40001@3000,40020@1000"
              ${WORK}/job/dvb.XYZ ${WORK}/transcript.txt 600)
file(READ ${WORK}/job/orca_calls.log calls)
if(NOT calls STREQUAL "orca dvb.INO\norca_2mkl dvb -molden\n")
  message(FATAL_ERROR "ORCA and its helper were not run as expected:\n${calls}\n${transcript}")
endif()
foreach(f dvb.INO dvb.lst dvb_chg.log dvb.molden.input dvb.XYZ)
  if(NOT EXISTS ${WORK}/job/${f})
    message(FATAL_ERROR "${f} was not left:\n${transcript}")
  endif()
endforeach()
if(NOT transcript MATCHES "menu 30008")
  message(FATAL_ERROR "the ORCA mode's menu was not installed:\n${transcript}")
endif()
message(STATUS "the ORCA mode ran ORCA in a Qt window and read its listing")

# The Properties items on prepared lists and one frame file of 20 water frames.
file(WRITE ${WORK}/job/water_IR.LST
     " \n  IR Spectrum\n   freq.cm**-1  Int.\n  1640.00       60.00000\n  3800.00       10.00000\n"
     "  3900.00       40.00000\n  END\n")
file(WRITE ${WORK}/job/water_UV.LST "  160.0        0.20000\n  END\n")
set(frames "")
foreach(f RANGE 1 20)
  string(APPEND frames "3\nframe ${f}\nO    0.0 0.0 0.12\nH    0.0 0.8 -0.48\nH    0.0 -0.8 -0.48\n")
endforeach()
file(WRITE ${WORK}/job/water.hess.v006.xyz "${frames}")
orca_recorded(water water_IR.LST water_UV.LST water.hess.v006.xyz)
# The ORCA mode takes the water job into its own frame once; the animation must leave it so.
qt_run_tavrek("tool:40085@1500,menu:30008@100,40001@1000,40020@1000" ${WORK}/job/water.XYZ
              ${WORK}/transcript_water.txt 600)
file(READ ${WORK}/job/water.XYZ before)
qt_run_tavrek("tool:40085@1500,menu:30008@100,40013@1000,40018@1000,40014@1000,button:1@1000,button:2@4000,40001@1000,40020@1000"
              ${WORK}/job/water.XYZ ${WORK}/transcript2.txt 600)
foreach(f water_IR.png water_irspec.lst water_UVvis.png water_UVvis.LST)
  if(NOT EXISTS ${WORK}/job/${f})
    message(FATAL_ERROR "${f} was not left:\n${transcript}")
  endif()
endforeach()
if(NOT transcript MATCHES "dialog 117")
  message(FATAL_ERROR "the vibration choice was not shown:\n${transcript}")
endif()
if(transcript MATCHES "Check LST file")
  message(FATAL_ERROR "the frames were not played:\n${transcript}")
endif()
file(READ ${WORK}/job/water.XYZ after)
if(NOT after STREQUAL before)
  message(FATAL_ERROR "the animation did not put water back:\n${before}\n${after}")
endif()
message(STATUS "the ORCA mode plotted and animated in a Qt window")

# A plot left on the window gives way to the model after a new run and after End Orca: the
# editor (a screenshot) is opened on dvb.INO after Plot IR, a quick click on the plot and RunOrca
# (which the click must not swallow), and on dvb.GEO after Plot IR and End Orca; the left of the
# drawing area must show the model's black background, not the plot's white.
qt_fake_program(${WORK}/root/vurnel/bin/shot
                "import -window root \"${WORK}/shot_$(basename \"$1\").png\"\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/hostprogs.def "editor ${WORK}/root/vurnel/bin/shot\n")
file(REMOVE ${WORK}/shot_dvb.INO.png ${WORK}/shot_dvb.GEO.png)
configure_file(${WORK}/job/water_IR.LST ${WORK}/job/dvb_IR.LST COPYONLY)
orca_recorded(dvb dvb_IR.LST)
# A frequency deck: the run's own IR list replaces the one above for the second Plot IR.
file(WRITE ${WORK}/job/dvb.INO "! B3LYP NumFreq\n* xyz 0 1\n  C 0 0 0\n*\n")
qt_run_tavrek("tool:40085@1500,menu:30008@100,40013@1000,windows@500,tap@300,40003@1000,box:1@500,40005@3000,40013@2000,40001@1000,40045@1500,40020@2000"
              ${WORK}/job/dvb.XYZ ${WORK}/transcript3.txt 600)
if(NOT transcript MATCHES "drawing area [0-9]+x([0-9]+)\\+([0-9]+)\\+([0-9]+)")
  message(FATAL_ERROR "the drawing area was not reported:\n${transcript}")
endif()
# Halfway down its left edge: below the display mode's toolbar too, and beside the molecule.
math(EXPR x "${CMAKE_MATCH_2} + 10")
math(EXPR y "${CMAKE_MATCH_3} + ${CMAKE_MATCH_1} / 2")
foreach(shot shot_dvb.INO.png shot_dvb.GEO.png)
  if(NOT EXISTS ${WORK}/${shot})
    message(FATAL_ERROR "no ${shot}:\n${transcript}")
  endif()
  execute_process(COMMAND convert ${WORK}/${shot} -format "%[pixel:p{${x},${y}}]" info:
                  OUTPUT_VARIABLE pixel)
  if(NOT pixel MATCHES "^(srgb\\(0,0,0\\)|gray\\(0\\)|black)$")
    message(FATAL_ERROR "${shot} shows ${pixel} at ${x},${y}, not the model's background:\n${transcript}")
  endif()
endforeach()
message(STATUS "the plot gave way to the model after a new run and after End Orca")
