#pragma once

// How Qt's drawing uses threads besides the one that draws.

// Set once at the start. Qt's raster engine spreads a fill of 96 spans or
// more that is not a plain opaque colour (a gradient, a colour seen
// through, a scaled picture) over its global thread pool, a task for each
// 64, and sleeps until all have run. Fusion draws scroll bars and the
// frames of tab pages and group boxes so, the height of the window: each
// paint woke up to a dozen threads from the window's thread, one system
// call each, and then waited for all of them. That was half of a
// protocol view's paint (10-14 ms of the window thread's CPU idle, 5-9 ms
// held to one), and beside other work a wait until as many cores were free.
// The program gives that pool nothing else to do. Held to one thread, a
// fill wakes it once and its tasks run there one after another.
void holdQtFillsToOneThread();
