# Keys during the viewer's continuous rotation, in a real Qt window under Xvfb, pressed on the X
# server (xdotool). ROT > R_Y spins the water job three times, each ended by Esc: first Esc alone,
# then Esc right after a burst of 40 presses of Up, then Esc after Up held for 1.5 s. Each Esc
# must be taken within a frame or two of its press, frames counted in the transcript: the spin
# once drew on while keys pressed during its frames waited unseen by the window, and later took
# one key a frame, each Up adding its pause, so that Esc waited behind a burst for a minute.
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
# Esc is pressed while the viewer is stopped (SIGSTOP), so that the frames counted before the
# press are all the frames drawn before it, however busy the machine.
set(log ${WORK}/transcript.txt)
file(WRITE ${WORK}/drive.sh [=[
set -u
log=$1 xdotool=$2 work=$3 bound=$4
# Without a window manager keys go to the window under the pointer: the drawing area.
"$xdotool" mousemove 400 300
KIT_TEST_MENU=40011@1500,frames@100,40011@100,40011@100,menu:30001@100,quit@300 KIT_LOG="$log" \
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
      kill -CONT $pid 2>/dev/null
      kill $pid 2>/dev/null
      wait $pid
      exit 0
    fi
    sleep 0.1
  done
}
# Spin `n` has started and drawn a few frames.
spinning() {
  wait_for 'status 1 "Press Esc to stop"' "$1"
  wait_for frame $(($(lines frame) + 3))
}
# Esc pressed on the stopped viewer; the frames drawn before it go to before_<n>.
escape() {
  kill -STOP $pid
  lines frame >"$work/before_$1"
  "$xdotool" key Escape
  kill -CONT $pid
  wait_for "event key 27" "$1"
}
spinning 1
escape 1
spinning 2
"$xdotool" key --delay 5 Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up \
  Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up Up
escape 2
spinning 3
"$xdotool" keydown Up
sleep 1.5
"$xdotool" keyup Up
escape 3
guard=$(($(date +%s) + bound))
while kill -0 $pid 2>/dev/null && [ "$(date +%s)" -le "$guard" ]; do sleep 0.1; done
kill $pid 2>/dev/null
wait $pid
echo $? >"$work/rc"
]=])
file(REMOVE ${WORK}/rc ${WORK}/failed ${WORK}/before_1 ${WORK}/before_2 ${WORK}/before_3)
qt_bound(wait_bound 120)
qt_bound(run_bound 600)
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

# For each spin: the frames drawn before the frame that took Esc, the Ups taken during it, and
# the line after Esc (the spin ends there).
file(STRINGS ${log} lines)
set(drawn 0)
set(spin 0)
set(ups 0)
set(after_esc FALSE)
foreach(line IN LISTS lines)
  if(after_esc)
    set(next_${spin} "${line}")
    set(after_esc FALSE)
  endif()
  if(line STREQUAL "frame")
    math(EXPR drawn "${drawn} + 1")
  elseif(line STREQUAL "event key 258")
    math(EXPR ups "${ups} + 1")
  elseif(line STREQUAL "event key 27")
    math(EXPR spin "${spin} + 1")
    set(esc_${spin} ${drawn})
    set(ups_${spin} ${ups})
    set(ups 0)
    set(after_esc TRUE)
  endif()
endforeach()
set(what_1 "alone")
set(what_2 "after a burst of Up")
set(what_3 "after Up held")
foreach(n 1 2 3)
  if(NOT DEFINED esc_${n})
    message(FATAL_ERROR "Esc ${what_${n}} never reached the viewer:\n${transcript}")
  endif()
  file(STRINGS ${WORK}/before_${n} before)
  math(EXPR late "${esc_${n}} - ${before}")
  list(APPEND lates ${late})
  if(late GREATER 2)
    message(FATAL_ERROR "Esc ${what_${n}} was taken ${late} frames after it was pressed:\n${transcript}")
  endif()
  if(NOT next_${n} STREQUAL "status 1 \"water\"")
    message(FATAL_ERROR "the spin did not stop at Esc ${what_${n}}:\n${transcript}")
  endif()
endforeach()
# No key of the burst is lost; a held key gives at least its press.
if(NOT ups_2 EQUAL 40 OR ups_3 LESS 1)
  message(FATAL_ERROR "Up taken ${ups_2} times of 40 in the burst, ${ups_3} times held:\n${transcript}")
endif()
message(STATUS "Esc stopped each spin within a frame or two of its press (frames: ${lates}; "
               "${ups_2} Up in the burst, ${ups_3} held)")
