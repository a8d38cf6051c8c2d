#pragma once
// tavrek9's resources: menu 30001, toolbar 30101, the Setup dialog 106, the rotation controls 104,
// the about box 128 and the XYZ filter string 20001.
constexpr int menu9 = 30001, toolbar9 = 30101, setup_dialog9 = 106, controls_dialog9 = 104,
              about_dialog9 = 128, xyz_filter9 = 20001;

void register_resources9();
