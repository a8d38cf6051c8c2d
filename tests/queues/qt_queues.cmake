# lumbrik and varno in a real Qt window under Xvfb with the fake engines: one job each of the
# divinylbenzene the fakes' listings are of,
# dialog 102 measured (it must fit 1024 x 760) and answered, and the end boxes answered through
# KIT_TEST_MENU; each job finishes in its log. Then Tavrek Setup in its window.
#   cmake -DLUMBRIK=<program> -DVARNO=<program> -DSETUP=<program> -DXVFB_RUN=<xvfb-run>
#         -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_queues.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/root/vurnel/bin ${WORK}/root/vurnel/PALDIR ${WORK}/root/tavrek/firefly
     ${WORK}/root/tavrek/orca ${WORK}/root/orca ${WORK}/ff ${WORK}/or)
file(WRITE ${WORK}/root/vurnel/PALDIR/hostprogs.def "editor true\n")
file(CREATE_LINK ${LUMBRIK} ${WORK}/root/vurnel/bin/lumbrik SYMBOLIC)
file(CREATE_LINK ${VARNO} ${WORK}/root/vurnel/bin/varno SYMBOLIC)
file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/firefly ${WORK}/root/vurnel/bin/firefly SYMBOLIC)
foreach(p orca orca_2mkl)
  file(CREATE_LINK ${SOURCE_ROOT}/tests/fakes/${p} ${WORK}/root/orca/${p} SYMBOLIC)
endforeach()
file(CREATE_LINK ${SOURCE_ROOT}/tests/orca/data/orca-5.0 ${WORK}/root/orca/samples SYMBOLIC)
configure_file(${SOURCE_ROOT}/tests/data/dvb.XYZ ${WORK}/ff/dvb.XYZ COPYONLY)
configure_file(${SOURCE_ROOT}/tests/data/dvb.XYZ ${WORK}/or/dvb.XYZ COPYONLY)
file(WRITE ${WORK}/ff/dvb.INP " $CONTRL RUNTYP=OPTIMIZE $END\n")
file(WRITE ${WORK}/or/dvb.INO "! B3LYP SP\n* xyz 0 1\n*\n")
file(WRITE ${WORK}/root/tavrek/firefly/lumbrik.txt "${WORK}/FF/DVB.INP\n")
file(WRITE ${WORK}/root/tavrek/orca/varno.txt "${WORK}/OR/DVB.INO\n")

foreach(run "lumbrik;dialogs@500,button:1@500,box:1@1000,box:2@1000;firefly"
            "varno;box:1@1000;orca")
  list(GET run 0 program)
  list(GET run 1 steps)
  list(GET run 2 folder)
  qt_xvfb_run(rc ${WORK} 600 env KIT_TEST_MENU=${steps} KIT_LOG=${WORK}/${program}.txt
              ${WORK}/root/vurnel/bin/${program} 1)
  file(READ ${WORK}/${program}.txt transcript)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} ended with ${rc}:\n${transcript}")
  endif()
  file(READ ${WORK}/root/tavrek/${folder}/job_1.log job)
  if(NOT job MATCHES "Finished Successfully at")
    message(FATAL_ERROR "${program}'s job did not finish:\n${job}\n${transcript}")
  endif()
endforeach()
message(STATUS "lumbrik and varno ran their queues in Qt windows")

# SIGTERM while lumbrik asks "Delete Firefly Queue" (a box titled " ", shown once the count's box
# is answered): the question and the runner end at once (a watchdog kills it otherwise), the
# queue file is kept and the log says why.
qt_bound(shown 300)
qt_bound(ends 60)
file(WRITE ${WORK}/term.sh "
KIT_TEST_MENU=dialogs@500,button:1@500,box:1@1000 KIT_LOG=${WORK}/term.txt ${WORK}/root/vurnel/bin/lumbrik 1 &
pid=$!
end=$(($(date +%s) + ${shown}))
until grep -q 'Firefly Job(s) Run' ${WORK}/term.txt 2>/dev/null && xdotool search --onlyvisible --name '^ $' >/dev/null; do
  if [ $(date +%s) -gt $end ]; then kill -9 $pid; exit 90; fi; sleep 0.1
done
kill -TERM $pid
(trap 'kill $sleeper; exit 0' TERM; sleep ${ends} & sleeper=$!; wait $sleeper; kill -9 $pid) >/dev/null 2>&1 &
watchdog=$!
wait $pid
rc=$?
kill $watchdog
exit $rc
")
qt_xvfb_run(rc ${WORK} 600 sh ${WORK}/term.sh)
file(READ ${WORK}/root/tavrek/firefly/lumbrik.log log)
if(NOT rc EQUAL 1 OR NOT EXISTS ${WORK}/root/tavrek/firefly/lumbrik.txt
   OR NOT log MATCHES "A signal ended lumbrik at its last question: the queue file is kept")
  message(FATAL_ERROR "SIGTERM at lumbrik's last question: exit ${rc}\n${log}")
endif()
message(STATUS "SIGTERM ended lumbrik's last question and kept the queue")
# lumbrik's one dialog, measured by the "dialogs" step, fits a screen of 1024 x 760.
file(READ ${WORK}/lumbrik.txt transcript)
if(NOT transcript MATCHES "dialog 102 size ([0-9]+)x([0-9]+)" OR CMAKE_MATCH_1 GREATER 1024
   OR CMAKE_MATCH_2 GREATER 760)
  message(FATAL_ERROR "lumbrik's dialog was not measured within 1024 x 760:\n${transcript}")
endif()

# Tavrek Setup in a Qt window: with 11 Tinker programs in tovb/ it says it uses them (answered
# through KIT_TEST_MENU) and writes the setup files.
file(MAKE_DIRECTORY ${WORK}/root/tovb)
foreach(n RANGE 1 11)
  file(WRITE ${WORK}/root/tovb/prog${n}.exe "")
endforeach()
file(CREATE_LINK ${SETUP} ${WORK}/root/vurnel/bin/tavrek_setup SYMBOLIC)
qt_xvfb_run(rc ${WORK} 600 env KIT_TEST_MENU=box:1@1000 KIT_LOG=${WORK}/setup.txt
            ${WORK}/root/vurnel/bin/tavrek_setup)
file(READ ${WORK}/setup.txt transcript)
if(NOT rc EQUAL 0 OR NOT transcript MATCHES "Using installed TINKER files")
  message(FATAL_ERROR "Tavrek Setup ended with ${rc}:\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/root/exe/PALDIR/TAVREK.DEF OR NOT EXISTS ${WORK}/root/exe/PALDIR/jname.def)
  message(FATAL_ERROR "Tavrek Setup wrote no setup files:\n${transcript}")
endif()
message(STATUS "Tavrek Setup ran in a Qt window")
