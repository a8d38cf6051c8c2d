#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(HostPaths, DrivePathsMapToTheSuiteRoot) {
  host::set_root("/srv/suite/");
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"x:\\vurnel\\PALDIR\\tavrek.def", "/srv/suite/vurnel/PALDIR/tavrek.def"},
      {"C:\\tavrek\\scratch", "/srv/suite/tavrek/scratch"},
      {"q:/PROGRAM FILES/MOPAC/MOPAC2016.EXE", "/srv/suite/PROGRAM FILES/MOPAC/MOPAC2016.EXE"},
      // A doubled separator and the trailing blank of a padded field.
      {"c:\\\\vurnel\\vurnel_tutorial\\Vurnel_tutorials.htm ",
       "/srv/suite/vurnel/vurnel_tutorial/Vurnel_tutorials.htm"},
      {"d:", "/srv/suite"},
      {"d:\\", "/srv/suite/"},
      {"/home/chem/Jobs/Water.XYZ", "/home/chem/Jobs/Water.XYZ"},
      {"sub\\Water.xyz", "sub/Water.xyz"},
      {"water.XYZ", "water.XYZ"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(host::map_path(c.in), c.want);
  }
}

TEST(HostPaths, RootComesFromTheProgramPath) {
  host::set_root_from_argv0("/opt/chem/vurnel/bin/tavrek");
  EXPECT_EQ(host::root(), "/opt/chem");
  host::set_root_from_argv0("/usr/tavrek");  // not three folders deep: stops at "/"
  EXPECT_EQ(host::root(), "/");
  host::set_root_from_argv0("build/vurnel/bin/vixo");
  EXPECT_EQ(host::root(), (fs::current_path() / "build").string());
  // A bare name was found on PATH: the running program's own file decides.
  host::set_root_from_argv0("host_tests");
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(host::root(), exe.parent_path().parent_path().parent_path().string());
}
