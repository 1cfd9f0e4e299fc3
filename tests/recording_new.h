// A replacement operator new that can record the blocks it hands out.
#pragma once

#include <vector>

namespace recording_new {

// Forgets what was recorded and records every later allocation.
void start();

// Stops recording, and gives back every block recorded, in order.
std::vector<void*> stop();

}  // namespace recording_new
