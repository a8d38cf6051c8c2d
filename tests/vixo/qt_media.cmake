# The viewer's HardCopy and Movie in a real Qt window under Xvfb: a PNG of 640 x 480 through
# dialogs 102 and 103, then an MP4 movie of 384 x 288 by ffmpeg through dialog 112, with its
# page shown by the host's HTML viewer (a fake that records its file).
#   cmake -DVIXO=<program> -DXVFB_RUN=<xvfb-run> -DSOURCE_ROOT=<source> -DWORK=<folder> -P qt_media.cmake
include(${SOURCE_ROOT}/tests/tavrek/qt_tree.cmake)
qt_program_tree(vixo ${VIXO})
qt_colour_files(RASCOL.DEF RASMAP1.DEF)
qt_fake_program(${WORK}/root/viewer "echo \"$@\" >> '${WORK}/job/viewer.args'\n")
qt_fake_program(${WORK}/root/vurnel/bin/tavrek "exit 0\n")
file(WRITE ${WORK}/root/vurnel/PALDIR/hostprogs.def "html_viewer ${WORK}/root/viewer\n")
# The water job the modeller leaves: its atoms and bonds.
file(COPY ${SOURCE_ROOT}/tests/vixo/data/water.AGL ${SOURCE_ROOT}/tests/vixo/data/water.BGL
     DESTINATION ${WORK}/job)

qt_run(vixo "water;1;ITVX"
       40009@1500,button:1@500,button:1@500,40021@3000,button:1@500,quit@15000
       ${WORK}/transcript.txt 600)
if(transcript MATCHES "message ")
  message(FATAL_ERROR "a message was shown:\n${transcript}")
endif()
execute_process(COMMAND identify -format "%m %wx%h" ${WORK}/job/water_01.png
                OUTPUT_VARIABLE picture)
if(NOT picture STREQUAL "PNG 640x480")
  message(FATAL_ERROR "no hard copy water_01.png of 640 x 480: '${picture}'\n${transcript}")
endif()
execute_process(COMMAND ffprobe -v error -count_frames -select_streams v:0 -show_entries
                        stream=nb_read_frames,width,height -of csv=p=0 ${WORK}/job/movie.mp4
                OUTPUT_VARIABLE movie)
if(NOT movie STREQUAL "384,288,72\n")
  message(FATAL_ERROR "no movie.mp4 of 72 frames of 384 x 288: '${movie}'\n${transcript}")
endif()
file(READ ${WORK}/job/viewer.args shown)
if(NOT shown MATCHES "movie.mp4" OR NOT shown MATCHES "movie.html")
  message(FATAL_ERROR "the movie and its page were not shown: '${shown}'\n${transcript}")
endif()
message(STATUS "vixo saved a hard copy and an MP4 movie from a Qt window")
