#pragma once

// How the program's memory is taken from the system, set once at the start
// before anything large is made.
//
// glibc maps a block over its threshold on its own and grows such a block
// by remapping it, its pages kept where they are; a block on the heap that
// cannot grow where it is is copied whole to fresh pages, each page a
// fault. Left to itself, glibc raises the threshold to the size of every
// mapped block freed, up to 32 MiB: after a recording's columns are let go,
// blocks of some megabytes come from the heap, and the table of a hundred
// thousand grid rows' cells, growing as the listing adds rows, was copied
// to fresh pages in one event: 1049 faults, 10-20 ms of the window's thread
// at fifty thousand rows, up to 111 ms on a busy machine. The threshold is
// held at 4 MiB: such tables grow in place. Not lower: a mapped block is
// given back to the system when freed, and that waits for any other
// thread's mapping calls (a read letting its hundreds of megabytes go); at
// 128 KiB the window's end during a read slept 13-18 ms in them, at 1 MiB
// 11-14 ms, at 4 MiB 1-3 ms as when glibc moves the threshold itself.
void holdLargeBlocksMapped();
