#pragma once
// The viewer's resources: menu 30001.
namespace vixo {
void register_resources();
}
