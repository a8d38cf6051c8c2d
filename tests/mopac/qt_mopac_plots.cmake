# The MOPAC mode's Properties in a real Qt window under Xvfb: Animate Vib. on the MOPAC 2016 FORCE
# listing of a run (frames written, the folder question answered No), the IR window with its PNG and
# HP-GL files, Plot MO after a run of Debian's MOPAC, which hands over to the viewer, the spin
# density of the methyl radical, and the dihedral scan of ethane.
#   cmake -DTAVREK=<program> -DKORVU=<program> -DKORVUP=<program> -DXVFB_RUN=<xvfb-run>
#         -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_mopac_plots.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
file(CREATE_LINK ${KORVU} ${WORK}/root/vurnel/bin/korvu SYMBOLIC)
file(CREATE_LINK ${KORVUP} ${WORK}/root/vurnel/bin/korvup SYMBOLIC)
file(WRITE ${WORK}/root/vurnel/bin/vixo "#!/bin/sh\necho \"$@\" > '${WORK}/job/vixo.args.tmp' && mv '${WORK}/job/vixo.args.tmp' '${WORK}/job/vixo.args'\n")
file(CHMOD ${WORK}/root/vurnel/bin/vixo PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/job/WATER.XYZ
     "     3 water\n"
     "     1  O1    -0.039500   -0.051600    0.000000     6     2     3\n"
     "     2  H1     0.917100   -0.051600    0.000000    21     1\n"
     "     3  H2    -0.290300    0.870000    0.000000    21     1\n")
# A MOPAC under its role in hostprogs.def that leaves a FORCE listing: Animate Vib. takes only the
# listing of the job's last run (the energy run's UpDate refuses that listing, said in a box).
file(WRITE ${WORK}/root/force-mopac
     "#!/bin/sh\ncp '${SOURCE_ROOT}/tests/mopac/data/h2o-force.out' \"\${1%.MOP}.out\"\n")
file(CHMOD ${WORK}/root/force-mopac PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE ${WORK}/root/vurnel/PALDIR/hostprogs.def "mopac ${WORK}/root/force-mopac\n")

qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,button:3@1500,box:1@3000,40011@1500,button:1@1500,box:2@6000,button:2@1500,40012@1500,button:1@1500,box:1@2000,40001@1500,40020@1500,box:2@1000
              ${WORK}/job/WATER.XYZ ${WORK}/transcript.txt 600)
foreach(want "dialog 117 exit 1" "Save movie files to another folder?" "dialog 119 exit 1"
             "and written to WATER_ir.hgl and WATER_ir.png")
  string(FIND "${transcript}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the transcript lacks '${want}':\n${transcript}")
  endif()
endforeach()
foreach(f WATER_IR.LST WATER_ir.png WATER_ir.hgl)
  if(NOT EXISTS ${WORK}/job/${f})
    message(FATAL_ERROR "no ${f}:\n${transcript}")
  endif()
endforeach()
file(GLOB frames ${WORK}/job/MV*.INS)
list(LENGTH frames count)
if(NOT count EQUAL 20)
  message(FATAL_ERROR "${count} movie frames, not 20:\n${transcript}")
endif()

# Plot MO after an energy run of Debian's MOPAC (MOPAC 2016 ticked by its marker file).
file(REMOVE ${WORK}/root/vurnel/PALDIR/hostprogs.def)
file(WRITE ${WORK}/job/MOP2016.TXT "")
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,button:3@1500,40010@6000,button:1@1500
              ${WORK}/job/WATER.XYZ ${WORK}/transcript2.txt 600 " plotting")
if(NOT EXISTS ${WORK}/job/pppdens.AGL OR NOT EXISTS ${WORK}/job/mo_004.cub)
  message(FATAL_ERROR "no map or cube:\n${transcript}")
endif()
qt_wait_for(${WORK}/job/vixo.args 120)
file(READ ${WORK}/job/vixo.args args)
if(NOT args MATCHES "^WATER 1 MOPAC 04")
  message(FATAL_ERROR "the viewer got '${args}':\n${transcript}")
endif()
# The spin density of the methyl radical (a doublet by its job title): the viewer is asked for a
# spin plot.
file(WRITE ${WORK}/job/CH3.XYZ
     "     4 methyl chamul   0   2\n"
     "     1  C1     0.000000    0.000000    0.000000     1     2     3     4\n"
     "     2  H1     1.070000    0.000000    0.000000     5     1\n"
     "     3  H2    -0.535000    0.927000    0.000000     5     1\n"
     "     4  H3    -0.535000   -0.927000    0.000000     5     1\n")
file(REMOVE ${WORK}/job/vixo.args)
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,click:1087@500,button:3@1500,40010@6000,button:1@1500
              ${WORK}/job/CH3.XYZ ${WORK}/transcript4.txt 600 " plotting the spin density")
qt_wait_for(${WORK}/job/vixo.args 120)
file(READ ${WORK}/job/vixo.args args)
if(NOT args MATCHES "^CH3 1 MOPAS 04" OR NOT EXISTS ${WORK}/job/pppdens.AGL)
  message(FATAL_ERROR "the viewer got '${args}':\n${transcript}")
endif()
# The dihedral scan of ethane at the start step of 20 degrees: 19 runs, 18 rows, and the plot's
# question answered No.
configure_file(${SOURCE_ROOT}/tests/mopac/data/ethane.xyz ${WORK}/job/ETHANE.XYZ COPYONLY)
file(READ ${WORK}/job/ETHANE.XYZ ethane)
file(WRITE ${WORK}/job/idhed.dat "3 1 2 6\n")
qt_run_tavrek(40014@1500,menu:30004@100,40023@1500,click:1039@1500,button:3@500,box:2@20000,40001@1500,40020@1500
              ${WORK}/job/ETHANE.XYZ ${WORK}/transcript3.txt 600 " scanning")
file(STRINGS ${WORK}/job/ETHANE.GEO rows REGEX "^ +-?[0-9]+\\.[0-9][0-9] +[0-9]+\\.[0-9][0-9] +-?[0-9]+\\.[0-9]+$")
list(LENGTH rows count)
if(NOT count EQUAL 18 OR NOT transcript MATCHES "Note the Min. and Max.")
  message(FATAL_ERROR "${count} scan rows:\n${transcript}")
endif()
# The scan leaves the user's conformer as it found it: the same atom lines under the modeller's
# title line.
file(READ ${WORK}/job/ETHANE.XYZ after)
foreach(v ethane after)
  string(FIND "${${v}}" "\n" head)
  math(EXPR head "${head} + 1")
  string(SUBSTRING "${${v}}" ${head} -1 ${v})
endforeach()
if(NOT after STREQUAL ethane)
  message(FATAL_ERROR "the scan left ETHANE.XYZ at\n${after}")
endif()
message(STATUS "Animate Vib., the IR window, Plot MO and the dihedral scan ran in a Qt window")
