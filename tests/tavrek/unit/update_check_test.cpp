/*
 * Tests the check for a newer release and the display of atom charges. For the first, a small
 * server on the loopback address plays the update site: a test writes its URL into update.def,
 * calls check_for_updates and looks at the outcome, the last message and srot.cont, which drops to
 * 0 when the program is to end. For the second, a charges log is written into the work folder and
 * charge_display turns it into labels and atom colours, steered by words of ccpr. Both work on
 * globals, so the fixtures set these anew before each test.
 */
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/drawing.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "tavrek/update_check.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A one-connection-at-a-time HTTP server on 127.0.0.1 that gives every request the same
// answer, or holds the connection without answering.
class LocalServer {
public:
  // Port 0 lets the system choose a free port, which getsockname then reads back for url. The
  // socket already listens before the thread starts, so a client may connect as soon as the
  // constructor returns.
  explicit LocalServer(std::string answer, bool silent = false)
      : answer_(std::move(answer)), silent_(silent) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    // stop_ is set first, so that a silent connection is let go and the loop ends. The shutdown
    // makes a waiting accept fail, serve returns, and join can finish.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path = "/vurnel_ver.txt") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

private:
  void serve() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buf[1024];
      // A request may arrive in pieces, so it is collected up to the blank line that ends its
      // headers. The break leaves only this inner loop.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      // Keeps the connection open without a byte until the destructor runs, so that only the
      // client's own time limit can end the wait.
      if (silent_) {
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      } else {
        ::send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      }
      ::close(c);
    }
  }
  std::string answer_;
  bool silent_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The length is counted from the body, so the client can tell a complete answer from one cut
// short.
std::string http_ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A suite root of its own; the current folder is <root>/work.
class UpdateCheck : public ::testing::Test {
protected:
  // The job name also fixes the name of the charges log that the later tests write, water_chg.log.
  void SetUp() override {
    ccpr_start_values();
    srot = Srot{};
    drawing = Drawing{};
    reset_notify();
    ASSERT_TRUE(set_job_name("water"));
  }
  // Each call overwrites update.def, so a test can move on to another server and only the last
  // address counts.
  void address(const std::string& url) {
    std::ofstream(root_ / "vurnel" / "PALDIR" / "update.def") << url << "\n";
  }
  void put(const std::string& name, const std::string& text) {
    test_support::write_file(root_ / "work" / name, text);
  }
  // Must stay above root_, which is initialised from it; members are set up in the order of their
  // declaration.
  const test_support::SuiteTree tree_{test_support::Colours::None};
  const fs::path root_ = tree_.root;
};

}  // namespace

TEST(ReleaseNumber, FromTheVersionLine) {
  const struct {
    const char* text;
    bool found;
    int release;
  } cases[] = {
      {"version 6001061\n", true, 6001061},
      {"title\r\nversion\t6001060\r\n", true, 6001060},       // a tab and CR LF count as blanks
      {"Version 6001061\nversion 6001059\n", true, 6001059},  // only lower case counts
      {"Version 6001061\n", false, 0},
      {"version six\n", false, 0},
      {"<html>not found</html>\n", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int release = 0;
    EXPECT_EQ(read_release(c.text, release), c.found);
    // When no number is found, only the result false is tested, not what release holds then.
    if (c.found) {
      EXPECT_EQ(release, c.release);
    }
  }
}

TEST_F(UpdateCheck, AddressComesFromTheSettingsFolder) {
  // The new tree has no update.def yet, which gives an empty address rather than an error.
  EXPECT_EQ(version_address(), "");
  address("  http://127.0.0.1:1/vurnel_ver.txt  ");
  EXPECT_EQ(version_address(), "http://127.0.0.1:1/vurnel_ver.txt");
}

// Without an address nothing is fetched, and the message says where the address belongs.
TEST_F(UpdateCheck, NoAddressIsSaidAsSuch) {
  for (const char* def : {"", " \n\t\n"}) {
    SCOPED_TRACE(def);
    // The empty case writes no file at all, the other one a file of blanks only. Both must count
    // as no address.
    if (*def) address(def);
    reset_notify();
    EXPECT_EQ(check_for_updates(tavrek_release, {}), UpdateOutcome::NoAddress);
    EXPECT_NE(last_message().find("No update address is set in update.def"), std::string::npos);
    EXPECT_EQ(last_message().find("could not fetch"), std::string::npos);
  }
}

TEST_F(UpdateCheck, SameReleaseIsTheLatest) {
  LocalServer server(http_ok("version 6001060\n"));
  address(server.url());
  bool asked = false;
  // The assignment notes that the question was put and also answers yes, so a question asked by
  // mistake would show in both the outcome and the flag.
  EXPECT_EQ(check_for_updates(tavrek_release, [&](const std::string&) { return asked = true; }),
            UpdateOutcome::Latest);
  EXPECT_FALSE(asked);
  EXPECT_EQ(last_message(), "You have the Latest Version of Tavrek");
  EXPECT_TRUE(fs::exists(root_ / "work" / "vurnel_ver.txt"));  // kept in this case
}

TEST_F(UpdateCheck, NewerReleaseAsksAndNoReturns) {
  // One above the running release. The version line is the second one, so the line before it has
  // to be passed over.
  LocalServer server(http_ok("release notes\nversion 6001061\n"));
  address(server.url());
  std::string question;
  // Any value other than 0 would do; it shows below that declining leaves it alone.
  srot.cont = 10;
  EXPECT_EQ(check_for_updates(tavrek_release,
                              [&](const std::string& q) {
                                question = q;
                                return false;
                              }),
            UpdateOutcome::NewerDeclined);
  EXPECT_EQ(question,
            "A Newer Version of Tavrek is Available\rDo you want to download the latest version?");
  // The question goes through the callback only and is not reported as a message as well.
  EXPECT_EQ(message_count(), 0);
  EXPECT_EQ(srot.cont, 10);  // the program goes on
}

TEST_F(UpdateCheck, FailuresAreReported) {
  put("vurnel_ver.txt", "version 9999999\n");  // a file of an earlier check is never read
  {
    // The dots make this no release number, and it must not be read as 6. The leftover file holds
    // a higher release, so reading it would give another outcome. Each block ends its server
    // before the next one starts.
    LocalServer malformed(http_ok("version 6.0.1\n"));
    address(malformed.url());
    EXPECT_EQ(check_for_updates(tavrek_release, {}), UpdateOutcome::NoRelease);
    EXPECT_NE(last_message().find("no release number"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "work" / "vurnel_ver.txt"));
  }
  {
    // The answer has a body, but the status alone makes the fetch a failure.
    LocalServer missing("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    address(missing.url());
    EXPECT_EQ(check_for_updates(tavrek_release, {}), UpdateOutcome::FetchFailed);
    EXPECT_NE(last_message().find("could not fetch " + missing.url()), std::string::npos);
  }
  {
    LocalServer silent("", true);
    address(silent.url());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(check_for_updates(tavrek_release, {}, 500), UpdateOutcome::FetchFailed);
    // The 500 ms given, not the default of 10 s: waited for, and (unscaled) far below the
    // default on a busy machine too.
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound leaves 50 ms for the grain of the clocks, yet rules out an attempt that
    // failed at once.
    EXPECT_GE(took, std::chrono::milliseconds(450));
    EXPECT_LT(took, test_support::hang_bound(9));
    EXPECT_NE(last_message().find("could not fetch"), std::string::npos);
  }
  // Only http and https are fetched.
  put("local.txt", "version 9999999\n");
  // The file exists and names a far newer release, so the failure can only come from refusing the
  // scheme.
  address("file://" + (root_ / "work" / "local.txt").string());
  EXPECT_EQ(check_for_updates(tavrek_release, {}), UpdateOutcome::FetchFailed);
}

// Yes opens the download page of the settings folder beside us and ends the program; without
// the page the user is told and the program goes on.
TEST_F(UpdateCheck, YesOpensTheDownloadPageAndEndsTheProgram) {
  LocalServer server(http_ok("version 6001061\n"));
  address(server.url());
  rot.drive = 'd';
  const fs::path paldir = root_ / "vurnel" / "PALDIR";
  const fs::path viewer = root_ / "viewer.sh";
  std::ofstream(viewer) << "#!/bin/sh\necho \"$1\" >\"" << (root_ / "shown.txt").string() << "\"\n";
  fs::permissions(viewer, fs::perms::owner_all);
  // The viewer is found through this file; the page's path takes the place of %f.
  std::ofstream(paldir / "hostprogs.def") << "html_viewer " << viewer.string() << " %f\n";
  auto yes = [](const std::string&) { return true; };

  srot.cont = 10;
  // dload2.htm does not exist yet, so even a yes ends as declined.
  EXPECT_EQ(check_for_updates(tavrek_release, yes), UpdateOutcome::NewerDeclined);
  EXPECT_NE(last_message().find("dload2.htm cannot be shown"), std::string::npos);
  EXPECT_EQ(srot.cont, 10);

  // With the page in place, the same answer opens it and sets cont to 0.
  std::ofstream(paldir / "dload2.htm") << "<html></html>\n";
  EXPECT_EQ(check_for_updates(tavrek_release, yes), UpdateOutcome::Download);
  EXPECT_EQ(srot.cont, 0);
  // The viewer runs beside us; give it a moment to leave its note.
  test_support::wait_until([&] { return fs::exists(root_ / "shown.txt"); });
  std::ifstream shown(root_ / "shown.txt");
  std::string page;
  std::getline(shown, page);
  EXPECT_EQ(page, (paldir / "dload2.htm").string());
}

// Water with a charges log of three charges; the palette's levels are -15/16 .. 1.
class ChargeDisplay : public UpdateCheck {
protected:
  void SetUp() override {
    // Has to run first: it resets drawing, which would wipe the count and colours set below.
    UpdateCheck::SetUp();
    for (int k = 1; k <= contour_levels; ++k)
      palette.levels[k] = -1.0f + static_cast<float>(k) / 16.0f;
    srot.NATOMS = 3;
    drawing.count = 3;
    // Colour 5 lies below the charge colours, which start at 17, so an atom left alone can be told
    // from a coloured one.
    for (int i = 1; i <= 3; ++i) drawing.colour[i] = 5.0f;
  }
};

TEST_F(ChargeDisplay, MatchingCountShowsLabelsAndColours) {
  put("water_chg.log", "#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2        0.3300\n");
  ccpr[ccpr_word::keep_charges] = 1.0f;
  ccpr[ccpr_word::charge_colours] = 1.0f;
  EXPECT_EQ(charge_display(), 3);
  // keep_charges was the request; this word is switched on once the log's count matches the three
  // atoms.
  EXPECT_EQ(ccpr[ccpr_word::show_charges], 1.0f);
  EXPECT_EQ(charges.q[1], -0.66f);
  EXPECT_EQ(ccpr[ccpr_word::max_charge], 1.0f);  // at least 1.0
  // -0.66 lies within 0.04 of levels 5 (-0.6875) and 6 (-0.625): the last one counts.
  // 0.33 is within reach of level 21 (0.3125) only.
  EXPECT_EQ(drawing.colour[1], 16.0f + 6.0f);
  // A charge colour is 16 plus the number of its level, here 37.
  EXPECT_EQ(drawing.colour[2], 16.0f + 21.0f);
  EXPECT_EQ(message_count(), 0);
}

TEST_F(ChargeDisplay, MismatchingCountSwitchesEverythingOff) {
  // The model has three atoms. A wrong number of charges switches the display off silently; only a
  // log with no charges at all, or no log, is told to the user. The blank line in the second case
  // ends the reading after one charge.
  const struct {
    const char* log;
    bool told;
  } cases[] = {
      {"#MOP atom charges\nO1       -0.6600\nH1        0.3300\n", false},  // one missing
      {"#MOP atom charges\nO1       -0.6600\n\nH1        0.3300\nH2   0.33\n",
       false},  // ends early
      {"#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2   0.33\nH3   0.1\n", false},
      {"#MOP atom charges\n", true},  // no charges at all
      {nullptr, true},                // no log
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log ? c.log : "no log");
    reset_notify();
    // Removes the log of the case before, or the case without a log would find it.
    fs::remove(root_ / "work" / "water_chg.log");
    if (c.log) put("water_chg.log", c.log);
    // Set again for each case, because the case before has switched them off.
    ccpr[ccpr_word::keep_charges] = 1.0f;
    ccpr[ccpr_word::charge_colours] = 1.0f;
    ccpr[ccpr_word::show_charges] = 1.0f;
    charge_display();
    EXPECT_EQ(ccpr[ccpr_word::show_charges], 0.0f);
    EXPECT_EQ(ccpr[ccpr_word::keep_charges], 0.0f);
    EXPECT_EQ(ccpr[ccpr_word::charge_colours], 0.0f);
    EXPECT_EQ(drawing.colour[1], 5.0f);
    EXPECT_EQ(message_count(), c.told ? 1 : 0);
  }
}

TEST(ChargeLabel, SixCharactersWhenNegative) {
  store_charge(1, -0.5f);
  store_charge(2, 0.25f);
  // 250 is the last charge kept; one number further, the label is empty text.
  store_charge(250, 0.0f);
  EXPECT_EQ(charge_label(1), "-0.500");
  EXPECT_EQ(charge_label(2), "0.250");
  EXPECT_EQ(charge_label(250), "0.000");
  EXPECT_EQ(charge_label(251), "");
}

TEST_F(ChargeDisplay, NoMoreThan250Charges) {
  std::string log = "#MOP atom charges\n";
  for (int i = 1; i <= 251; ++i) log += "C1       -0.0100\n";
  put("water_chg.log", log);
  // As many atoms as charges, so the counts agree and only the limit of 250 can switch the colours
  // off.
  srot.NATOMS = 251;
  ccpr[ccpr_word::charge_colours] = 1.0f;
  EXPECT_EQ(charge_display(), 250);
  EXPECT_EQ(ccpr[ccpr_word::charge_colours], 0.0f);
  EXPECT_NE(last_message().find("at most 250 atoms"), std::string::npos);
}

TEST_F(ChargeDisplay, ColoursScaleByTheStrongestChargeSeen) {
  put("water_chg.log", "#MOP atom charges\nO1       -1.0000\nH1        0.5000\nH2        0.5000\n");
  ccpr[ccpr_word::charge_colours] = 1.0f;
  charge_display();
  EXPECT_EQ(ccpr[ccpr_word::show_charges], 0.0f);  // labels stay off without word 70
  // -1.0 is 0.0625 below level 1 (-0.9375), outside the reach of 0.04, and still takes that
  // level's colour, 16 + 1.
  EXPECT_EQ(drawing.colour[1], 17.0f);  // -1.0 has the colour of the lowest level, not neutral
  // The strongest charge is 1.0, so 0.5 is not scaled down and meets level 24, as -1 + 24/16 =
  // 0.5.
  EXPECT_EQ(drawing.colour[2], 16.0f + 24.0f);
  // A later, weaker set is scaled by the earlier 2.0: 0.5 / 2.0 = 0.25 is level 20.
  ccpr[ccpr_word::max_charge] = 2.0f;
  put("water_chg.log", "#MOP atom charges\nO1       -0.5000\nH1        0.5000\nH2        0.0000\n");
  charge_display();
  // -0.5 / 2.0 = -0.25 is level 12, and a charge of zero falls on level 16, the middle of the
  // scale.
  EXPECT_EQ(drawing.colour[1], 16.0f + 12.0f);
  EXPECT_EQ(drawing.colour[2], 16.0f + 20.0f);
  EXPECT_EQ(drawing.colour[3], 16.0f + 16.0f);
  // With colours by molecule on, the colours are left alone.
  ccpr[ccpr_word::colour_by_molecule] = 1.0f;
  // Put back to the starting colour; a recolouring would turn it into 28 again.
  drawing.colour[1] = 5.0f;
  charge_display();
  EXPECT_EQ(drawing.colour[1], 5.0f);
}
