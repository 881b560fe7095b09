// Building and starting the simulated PC.
#pragma once

namespace sim {
void install_devices(); // once: every device maps its ports and registers its hooks
void boot();            // install_devices, then power_on
} // namespace sim
