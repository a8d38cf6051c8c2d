# Keys during the viewer's continuous rotation, in a real Qt window under Xvfb, pressed on the X
# server (xdotool): ROT > R_Y spins the water job, ten presses of Up each slow the spin (one key
# a frame), and Esc stops it within a frame or two of the press, frames counted in the
# transcript. The spin once drew on while the keys waited unseen by the window.
#   cmake -DVIXO=<program> -DXDOTOOL=<xdotool> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source>
#         -DWORK=<folder> -P qt_spin_keys.cmake
if(NOT XDOTOOL)
  message(FATAL_ERROR "xdotool is missing (scripts/setup installs it)")
endif()
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(vixo ${VIXO})
qt_colour_files(RASCOL.DEF RASMAP1.DEF)
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "exit 0\n")
file(COPY ${SOURCE_ROOT}/tests/vixo/data/water.AGL ${SOURCE_ROOT}/tests/vixo/data/water.BGL
     DESTINATION ${WORK}/job)

# Each wait is for its event, bounded only against a hang (its normal time is a few seconds).
set(log ${WORK}/transcript.txt)
file(WRITE ${WORK}/drive.sh [=[
set -u
log=$1 xdotool=$2 work=$3 bound=$4
# Without a window manager keys go to the window under the pointer: the drawing area.
"$xdotool" mousemove 400 300
KIT_TEST_MENU=40011@1500,frames@100,menu:30001@100,quit@300 KIT_LOG="$log" \
  "$work/root/vurnel/bin/vixo" water 1 ITVX &
pid=$!
# The number of lines of the transcript that read `line` (0 before it is written).
lines() {
  n=$(grep -c -x "$1" "$log" 2>/dev/null)
  echo "${n:-0}"
}
# Waits until `count` lines of the transcript read `line`; ends the viewer and fails at the guard.
wait_for() {
  guard=$(($(date +%s) + bound))
  while [ "$(lines "$1")" -lt "$2" ]; do
    if [ "$(date +%s)" -gt "$guard" ] || ! kill -0 $pid 2>/dev/null; then
      echo "no $2 lines '$1' in the transcript" >"$work/failed"
      kill $pid 2>/dev/null
      wait $pid
      exit 0
    fi
    sleep 0.1
  done
}
wait_for frame 3
"$xdotool" key Up Up Up Up Up Up Up Up Up Up
wait_for "event key 258" 10
lines frame >"$work/frames_before_esc"
"$xdotool" key Escape
guard=$(($(date +%s) + bound))
while kill -0 $pid 2>/dev/null && [ "$(date +%s)" -le "$guard" ]; do sleep 0.1; done
kill $pid 2>/dev/null
wait $pid
echo $? >"$work/rc"
]=])
file(REMOVE ${WORK}/rc ${WORK}/failed)
qt_bound(wait_bound 120)
qt_bound(run_bound 400)
execute_process(
  COMMAND ${XVFB_RUN} -a sh ${WORK}/drive.sh ${log} ${XDOTOOL} ${WORK} ${wait_bound}
  WORKING_DIRECTORY ${WORK}/job
  RESULT_VARIABLE xvfb_rc
  TIMEOUT ${run_bound})
file(READ ${log} transcript)
if(EXISTS ${WORK}/failed)
  file(READ ${WORK}/failed why)
  message(FATAL_ERROR "${why}: the keys did not reach the spinning viewer:\n${transcript}")
endif()
if(NOT EXISTS ${WORK}/rc)
  message(FATAL_ERROR "the run did not end (xvfb-run: ${xvfb_rc}):\n${transcript}")
endif()
file(STRINGS ${WORK}/rc rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vixo ended with ${rc}:\n${transcript}")
endif()

# Frames drawn between the press of Esc and the frame that took it; the spin ends there.
file(STRINGS ${WORK}/frames_before_esc before)
file(STRINGS ${log} lines)
set(drawn 0)
set(esc -1)
foreach(line IN LISTS lines)
  if(esc GREATER -1)
    set(next "${line}")
    break()
  endif()
  if(line STREQUAL "frame")
    math(EXPR drawn "${drawn} + 1")
  elseif(line STREQUAL "event key 27")
    set(esc ${drawn})
  endif()
endforeach()
if(esc EQUAL -1)
  message(FATAL_ERROR "Esc never reached the viewer:\n${transcript}")
endif()
math(EXPR late "${esc} - ${before}")
if(late GREATER 2)
  message(FATAL_ERROR "Esc was taken ${late} frames after it was pressed:\n${transcript}")
endif()
if(NOT next STREQUAL "status 1 \"water\"")
  message(FATAL_ERROR "the spin did not stop at Esc:\n${transcript}")
endif()
message(STATUS "Up slowed the spin and Esc stopped it ${late} frame(s) after its press")
