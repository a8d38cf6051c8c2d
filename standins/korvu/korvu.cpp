/*
 * Turns a plot request and a MOPAC graphics file into a density map, using korvup for the numbers
 * and milast for the map text. The request decides how the orbital data is read and which field is
 * computed; the values then pass through a milast cube, from which the outline points and finally
 * the text are made. Failures along the way are thrown and end in one handler, which clears the
 * output and reports a single line.
 */
#include "standins/korvu/korvu.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tools/korvup/fast_grid.h"
#include "tools/korvup/korvup.h"
#include "tools/milast/densmap.h"

#include <fstream>
#include <ostream>

namespace korvu {

int run(const std::string& folder, std::ostream& err) {
  const auto in_folder = [&](const char* name) { return folder + "/" + name; };
  const std::string agl = host::target(in_folder("pppdens.AGL"));
  host::remove(agl);
  try {
    const korvup::Request q = korvup::read_request(host::resolve(in_folder("pppdens.KEW")));
    std::ifstream graph(host::resolve(in_folder("graph.dat")), std::ios::binary);
    if (!graph) throw korvup::Failure("graph.dat: cannot open the MOPAC graphics file");
    const korvup::OrbitalData d = korvup::read_orbital_data(graph, q.L);
    graph.close();
    // The map names its atoms by milast's element table, which is shorter than the file's.
    for (int a = 0; a < d.NATOMS; ++a)
      if (d.Z[static_cast<size_t>(a)] > milast::max_element)
        throw korvup::Failure("graph.dat: atom " + std::to_string(a + 1) + " has atomic number " +
                              std::to_string(d.Z[static_cast<size_t>(a)]) +
                              "; the density map holds elements 1 to " +
                              std::to_string(milast::max_element));
    const korvup::Plot plot = korvup::parse_plot_keywords(korvup::request_line(q.S), d);
    // Zero passes as well as 1 to NORBS; with 40 orbitals, 41 is refused.
    if (plot.IPSI < 0 || plot.IPSI > d.NORBS)
      throw korvup::Failure("orbital " + std::to_string(plot.IPSI) +
                            " is requested, graph.dat holds orbitals 1 to " +
                            std::to_string(d.NORBS));
    const korvup::GridSpec g = korvup::plot_grid(plot, q.N);
    const std::vector<korvup::AtomBasis> atoms = korvup::prepare_basis(d);

    // The grid as a cube of milast's: x slowest, then y, then z, in Angstrom.
    milast::Cube cube;
    // The grid has one point count and one step for all three axes. Its points are numbered from
    // 1, so the cube's origin is point 1.
    cube.nx = cube.ny = cube.nz = g.N;
    cube.ox = static_cast<float>(g.x(1));
    cube.oy = static_cast<float>(g.y(1));
    cube.oz = static_cast<float>(g.z(1));
    cube.dx = cube.dy = cube.dz = static_cast<float>(g.h());
    for (int a = 0; a < d.NATOMS; ++a)
      cube.atoms.push_back({d.Z[static_cast<size_t>(a)], static_cast<float>(d.xyz[a][0]),
                            static_cast<float>(d.xyz[a][1]), static_cast<float>(d.xyz[a][2])});
    cube.values = korvup::grid_values(g, korvup::request_field(q, d, plot.IPSI), atoms);
    // Scaling comes before the points are chosen, so that choose_points and map_text see the same
    // values.
    milast::scale(cube.values);

    // Lobe outlines within the 20000 entries the viewer holds.
    milast::Request lobes;
    lobes.s = 1;
    lobes.size = 1;
    std::vector<long long> points;
    std::string error;
    if (!milast::choose_points(cube, lobes, points, error)) throw korvup::Failure(error);
    const std::string nelecs =
        "REM  NELECS IPSI" + textio::list_write({d.NELECS, plot.IPSI}).substr(0);
    std::string map;
    if (!milast::map_text(cube, lobes, points, map, error, title, nelecs))
      throw korvup::Failure(error);
    // The file is written only once the complete text exists.
    if (!host::replace_file(agl, map)) throw korvup::Failure("cannot write pppdens.AGL");
    return 0;
  } catch (const std::exception& e) {
    // Repeats the removal at the start, in case the failure came while the map was being written.
    host::remove(agl);
    err << "korvu: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace korvu
