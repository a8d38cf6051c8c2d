# The ICONC mode in a real Qt window under Xvfb with the fake inputc and iconc: Use Iconc,
# RunIconc with dialog 111 left by "Run Iconc" (an energy), End Iconc and Exit; the energy in the
# job log and the charges log are left.
#   cmake -DTAVREK=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_iconc.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_suite_tree()
configure_file(${SOURCE_ROOT}/data/samples/water.xyz ${WORK}/job/water.XYZ COPYONLY)
file(WRITE ${WORK}/root/vurnel/PALDIR/iconc.def "c:\\vurnel\\bin\\iconc.exe\n")
foreach(p inputc iconc)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/${p} ${WORK}/root/vurnel/bin/${p} SYMBOLIC)
endforeach()
foreach(f atomdef.dat voi.dat Foi.dat)
  file(WRITE ${WORK}/root/vurnel/bin/${f} "${f} of the engine\n")
endforeach()
qt_run_tavrek("40052@1500,menu:30005@100,40006@1500,button:2@1000,40001@3000,40020@1000"
              ${WORK}/job/water.XYZ ${WORK}/transcript.txt 600)
file(READ ${WORK}/job/water.GEO log)
if(NOT log MATCHES " ICONC energy\n Total Energy =")
  message(FATAL_ERROR "no ICONC energy in the job log:\n${log}\n${transcript}")
endif()
file(READ ${WORK}/job/water_chg.log charges)
if(NOT charges MATCHES "^#ICONC atom charges\nO1 ")
  message(FATAL_ERROR "no ICONC charges log:\n${charges}\n${transcript}")
endif()
if(EXISTS ${WORK}/job/inputc.inp OR EXISTS ${WORK}/job/atomdef.dat)
  message(FATAL_ERROR "End Iconc left its scratch files:\n${transcript}")
endif()
message(STATUS "the ICONC mode ran an energy in a Qt window and wrote its charges")
