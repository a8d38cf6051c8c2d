#pragma once
// The modeller's resources: menu 30001, toolbar 30101, the about box (dialog 128) and the
// string table, registered with the kit at start-up.
void register_resources();
