#pragma once

#include <memory>

// Lets go of held (its last reference, if this is it) on a thread of its own
// that nobody waits for: handing hundreds of megabytes back to the system
// takes a tenth of a second, which neither the window's thread nor a
// build's thread should wait for. The thread touches only what it was given; without a thread to be had it is let go
// here.
void letGoAside(std::shared_ptr<void> held);
