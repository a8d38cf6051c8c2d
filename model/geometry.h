#pragma once
// Geometry of the picked atoms in gvari (distance, angle, dihedral, with lines for the job log),
// the cell matrix, bond stretching and bond rotation. Single precision throughout.
#include "model/model.h"

// Distance of picks 1 and 2. With list not 0 the picks and the distance go to the job log.
void dist(float& d, int list);
// Angle at pick 2 between picks 1 and 3, degrees; unchanged when two picks coincide.
void angle(float& a, int list);
// The same angle with nothing logged; false, a unchanged, when two picks coincide.
bool pick_angle(float& a);
// Dihedral of picks 1-2-3-4 in -180..180 degrees (IUPAC sign); unchanged when two picks name
// the same atom, coincide or three lie on a line.
void dangle(float& phi, int list);
// The same dihedral with nothing logged; false, phi unchanged, when it is undefined.
bool pick_dihedral(float& phi);

// Cell matrix from a, b, c and alpha, beta, gamma of the cell record: column j is axis j,
// c along z and b in the y-z plane.
void matl(const Arr1<float, 9>& cell, Arr2<float, 3, 3>& m);
// Arccosine in degrees; x outside -1..1 is set to -1 or 1 first.
float arccos(float& x);
float sdist(const float p[3], const float q[3]);

// With picks 1 and 2 at distance L: the point Q = P2 + (d / L)(P1 - P2) goes to gvari.q and
// the shift Q - P2 to pick 3, so moving P2's side by minus the shift makes the bond L + d long.
// Returns the z of Q. Coincident picks give a zero shift.
float bextn(float d);

// Turns every atom whose mark is 1 about the axis from atom a to atom b, through b, by minus
// the step of ccpr word 55.
void rotate_about_bond(int a, int b);

// Distance of picks 1 and 2, nothing logged.
void distd(float& d);
// Right-handed rotation by `degrees` about the unit normal (p1 - p2) x (p3 - p2) of picks 1-3.
// False, m the identity, when the three picks lie on a line and there is no normal.
bool aextn(float degrees, Arr2<float, 3, 3>& m);
// out := m in.
void cartp(const Arr2<float, 3, 3>& m, const float in[3], float out[3]);
// Moves p2 by `length` along p1 -> p2; returns the former distance. Coincident points stay.
float bextend(const float p1[3], float p2[3], float length);
