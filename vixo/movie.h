#pragma once
// The movie: 72 frames of one full turn about y, 5 degrees apart, saved as PNG and JPEG and
// joined into an animated GIF by the kit or into an MP4 video by ffmpeg, with a page
// movie.html that shows it.
#include <string>

namespace vixo {

constexpr int movie_frames = 72;

// GIF.LST: the records "mv" + nn + ".gif", nn = 01..72, one a line.
std::string gif_list();
// movie.html for a GIF (mp4 false) or an MP4 movie of w x h.
std::string movie_html(bool mp4, int w, int h);

// Command 21, "Movie". "MP4 movie" in Setup chooses the kind.
void movie();

}  // namespace vixo
