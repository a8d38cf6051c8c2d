// Hard-copy names and sizes, the movie's frame list and its page.
#include "vixo/hardcopy.h"
#include "vixo/movie.h"

#include <gtest/gtest.h>

namespace {

using namespace vixo;

// The orbital gives the number when mopac is set and the orbital is not 0: (3, true, 12) ends in
// 12, but (4, true, 0) falls back to the counter, 04, and (2, false, 12) ignores the orbital. A
// counter above 99 stays at 99, so 120 gives abc_99 and later copies propose that same name.
TEST(HardCopyNames, CounterOrOrbitalInTwoDigits) {
  struct Case {
    int counter;
    bool mopac;
    int orbital;
    const char* name;
  };
  for (const Case& c : {Case{1, false, 0, "abc_01"}, Case{10, false, 0, "abc_10"},
                        Case{120, false, 0, "abc_99"}, Case{3, true, 12, "M_O_plot_12"},
                        Case{4, true, 0, "M_O_plot_04"}, Case{2, false, 12, "abc_02"}})
    EXPECT_EQ(hardcopy_name("abc", c.counter, c.mopac, c.orbital), c.name)
        << c.counter << " " << c.mopac << " " << c.orbital;
}

// Choice 0, nothing chosen, has a different default in each table: the smallest hard copy,
// 640x480, but the second movie size, 384x288. All sizes keep the ratio 4:3.
TEST(HardCopyNames, ResolutionsAndMovieSizes) {
  struct Case {
    int choice, w, h;
  };
  for (const Case& c : {Case{0, 640, 480}, Case{1, 640, 480}, Case{2, 1280, 960},
                        Case{3, 2560, 1920}, Case{4, 3840, 2880}, Case{5, 5120, 3840}}) {
    EXPECT_EQ(resolution(c.choice).w, c.w) << c.choice;
    EXPECT_EQ(resolution(c.choice).h, c.h) << c.choice;
  }
  for (const Case& c : {Case{1, 192, 144}, Case{2, 384, 288}, Case{3, 640, 480}, Case{4, 1280, 960},
                        Case{0, 384, 288}}) {
    EXPECT_EQ(movie_size(c.choice).w, c.w) << c.choice;
    EXPECT_EQ(movie_size(c.choice).h, c.h) << c.choice;
  }
}

// The pages are compared byte for byte. Sizes fill four columns, so 384 and 960 carry a leading
// blank and 1280 does not.
TEST(MoviePage, GifAndMp4Pages) {
  EXPECT_EQ(movie_html(false, 384, 288),
            "<html>\n<head>\n<title>movie</title></head>\n<body>\n"
            "<p><img border=\"0\" src=\"movie.gif\"width=\" 384\"height=\" 288\"></p>\n"
            "</body></html>\n");
  EXPECT_EQ(movie_html(true, 1280, 960),
            "<html>\n<head>\n<title>movie</title></head>\n<body>\n"
            "<p><video width=\"1280\" height=\" 960\" controls><source src=\"movie.mp4\" "
            "type=\"video/mp4\" ></video>\n</body></html>\n");
}

// Each entry is eight characters and a newline, 72 x 9 = 648 bytes; the last name also ends with a
// newline.
TEST(MoviePage, FrameListNamesSeventyTwoGifFrames) {
  const std::string list = gif_list();
  EXPECT_EQ(list.size(), 72u * 9u);
  EXPECT_EQ(list.substr(0, 18), "mv01.gif\nmv02.gif\n");
  EXPECT_EQ(list.substr(list.size() - 9), "mv72.gif\n");
}

}  // namespace
