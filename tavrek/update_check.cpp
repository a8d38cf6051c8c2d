/*
 * Looks up whether a newer release can be downloaded, and reads atom charges for display as labels
 * and colours. check_for_updates takes the address from version_address, fetches the text, lets
 * read_release find the number and asks before it opens the download page. charge_display fills
 * the charges record from the job's log, and charge_label and charge_colour turn single charges
 * into text and palette entries. It can also switch the charge words of ccpr off, so a caller has
 * to test them again afterwards.
 */
#include "tavrek/update_check.h"

#include "model/ccpr.h"
#include "model/colours.h"
#include "model/drawing.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <cmath>
#include <curl/curl.h>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

constexpr std::size_t max_version_file = 64 * 1024;

// libcurl calls this once for each piece of the body. A return value below the number of bytes
// offered ends the transfer with CURLE_WRITE_ERROR, which fetch_text reports as a file that is too
// large.
std::size_t collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t bytes = size * n;
  if (body->size() + bytes > max_version_file) return 0;  // aborts the transfer
  body->append(data, bytes);
  return bytes;
}

}  // namespace

// The first line that holds more than blanks and tabs is the address. A file that cannot be opened
// gives an empty result, just like an empty one.
std::string version_address() {
  std::ifstream in(host::resolve(settings_file("update.def")), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // Without this a file with CR LF line ends would leave a CR at the end of the address, as the
    // trimming below removes only blanks and tabs.
    textio::chop_cr(line);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t");
    return line.substr(first, last - first + 1);
  }
  return {};
}

Fetched fetch_text(const std::string& url, int timeout_ms) {
  static std::once_flag init;
  // libcurl's global set-up should run once before the first handle is made; call_once also holds
  // when several threads get here together.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Fetched f;
  CURL* curl = curl_easy_init();
  if (!curl) {
    f.error = "the network library cannot start";
    return f;
  }
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so they need the same limit as the first address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_ms));
  // The time for connecting counts within the total above and is not added to it.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Makes an HTTP status of 400 or more a failure; otherwise the text of an error page would be
  // searched for a release number.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "tavrek-update-check");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) {
    f.ok = true;
  } else {
    f.error = rc == CURLE_WRITE_ERROR ? "the file is larger than 64 KiB"
                                      : (error[0] ? error : curl_easy_strerror(rc));
    // Part of the body may have arrived before the failure, and a caller should not get half a
    // file.
    f.body.clear();
  }
  return f;
}

bool read_release(std::string_view text, int& release) {
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // Control characters in the first 30 columns become blanks, so a tab between the word and its
    // number reads as a blank.
    for (std::size_t c = 0; c < line.size() && c < 30; ++c)
      if (static_cast<unsigned char>(line[c]) < 32) line[c] = ' ';
    // The word has to stand in small letters at the start of the line. The first such line
    // decides: if no number follows it, later lines are not tried.
    if (line.compare(0, 7, "version") != 0) continue;
    int value = 0;
    if (textio::list_read(std::string_view(line).substr(7), {&value}) != textio::Rd::Ok)
      return false;
    release = value;
    return true;
  }
  return false;
}

UpdateOutcome check_for_updates(int release, const YesNoQuestion& ask, int timeout_ms) {
  const std::string file = "vurnel_ver.txt";
  // The copy from an earlier check goes first, so a check that ends without an answer does not
  // leave an old one behind.
  host::remove(file);
  const std::string url = version_address();
  if (url.empty()) {
    show_message({"No update address is set in update.def.",
                  "Write the address of vurnel_ver.txt in " +
                      host::map_path(settings_file("update.def")) + "."});
    return UpdateOutcome::NoAddress;
  }
  const Fetched f = fetch_text(url, timeout_ms);
  if (!f.ok) {
    show_message({"The update check could not fetch " + url, f.error});
    return UpdateOutcome::FetchFailed;
  }
  host::replace_file(file, f.body);
  int remote = 0;
  if (!read_release(f.body, remote)) {
    host::remove(file);
    show_message("The update check found no release number in " + url);
    return UpdateOutcome::NoRelease;
  }
  // Equal numbers count as up to date: 12 here and 12 there ends the check.
  if (release >= remote) {
    show_message("You have the Latest Version of Tavrek", MsgIcon::Information);
    return UpdateOutcome::Latest;
  }
  const std::string question =
      "A Newer Version of Tavrek is Available\rDo you want to download the latest version?";
  // Without a question function the answer counts as no.
  if (!ask || !ask(question)) return UpdateOutcome::NewerDeclined;
  const std::string page =
      host::map_path(std::string(1, rot.drive) + ":\\vurnel\\paldir\\dload2.htm");
  const std::vector<std::string> argv = host::host_program("html_viewer", host::resolve(page));
  host::RunOptions background;
  // The viewer runs beside the program, so the result tells only whether it started, not how it
  // ended.
  background.wait = false;
  if (!host::exists(page) || argv.empty() || !host::run(argv, background).started) {
    show_message("The download page " + page + " cannot be shown.");
    return UpdateOutcome::NewerDeclined;
  }
  // Reached only once the viewer has started; with every other outcome the value stays as it was.
  srot.cont = 0;
  return UpdateOutcome::Download;
}

std::string charge_label(int i) {
  if (i < 1 || i > max_charges) return {};
  const float q = charges.q[i];
  // The minus sign needs a column of its own: 0.25 is written as 0.250 in five columns and -0.25
  // as -0.250 in six.
  return textio::fmt(q < 0.0f ? "(F6.3)" : "(F5.3)", {q});
}

// A level closer than 0.04 is preferred, the last one if several are; otherwise the nearest is
// taken. Level 3 gives palette entry 19.
int charge_colour(float x) {
  int k = 0, nearest = 1;
  for (int l = 1; l <= contour_levels; ++l) {
    const float d = std::fabs(palette.levels[l] - x);
    if (d < 0.04f) k = l;
    if (d < std::fabs(palette.levels[nearest] - x)) nearest = l;
  }
  // A charge of the full magnitude -1 lies beyond the lowest level and takes its colour.
  return 16 + (k > 0 ? k : nearest);
}

int charge_display() {
  using namespace ccpr_word;
  if (is_on(ccpr[keep_charges])) ccpr[show_charges] = 1.0f;
  if (!is_on(ccpr[keep_charges]) && !is_on(ccpr[charge_colours])) return 0;

  const std::string log = job_file("_chg.log");
  std::ifstream in(host::resolve(log), std::ios::binary);
  const bool opened = in.is_open();
  int n = 0;
  bool beyond = false;  // more charge lines than the record holds
  if (opened) {
    textio::Reader r(in);
    std::string line;
    // The first line is read and passed over. The list ends at the first line shorter than five
    // characters.
    if (r.line(line) == textio::Rd::Ok) {
      while (r.line(line) == textio::Rd::Ok && textio::trimmed_length(line) >= 5) {
        // Blanking the first four columns makes list_read take the number behind them: a line with
        // 12 in those columns and then -0.25 gives -0.25.
        for (std::size_t c = 0; c < 4 && c < line.size(); ++c) line[c] = ' ';
        float q = 0.0f;
        if (textio::list_read(line, {&q}) != textio::Rd::Ok) break;
        // Tested only after another charge was read, so a log with exactly max_charges charges is
        // accepted.
        if (n == max_charges) {
          beyond = true;
          break;
        }
        store_charge(++n, q);
        ccpr[max_charge] = std::max(ccpr[max_charge], std::fabs(q));
      }
    }
  }
  // Charges belong to atoms by position alone, so a count that differs from the model's makes the
  // list unusable, and labels and colours are both switched off.
  if (!opened || beyond || n != srot.NATOMS) {
    ccpr[show_charges] = ccpr[keep_charges] = ccpr[charge_colours] = 0.0f;
    // A missing or empty log and a model beyond the record's 250 atoms are told; a log that
    // does not match the model only switches the display off.
    if (!opened || (n == 0 && srot.NATOMS > 0))
      show_message("No atom charges are shown: " + log + " holds no charges.",
                   MsgIcon::Information);
    else if (srot.NATOMS > max_charges || beyond)
      show_message("No atom charges are shown: at most 250 atoms can show charges.",
                   MsgIcon::Information);
    return n;
  }
  // Colouring by molecule goes first. The charge is scaled by the largest magnitude: with 0.8 as
  // the largest, -0.4 is looked up as -0.5.
  if (is_on(ccpr[charge_colours]) && !is_on(ccpr[colour_by_molecule]))
    for (int i = 1; i <= srot.NATOMS; ++i)
      drawing.colour[i] = static_cast<float>(charge_colour(charges.q[i] / ccpr[max_charge]));
  return n;
}
