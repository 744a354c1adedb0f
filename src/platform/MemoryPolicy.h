#pragma once

#include <cstddef>

// How the program's memory is taken from the system.

// Set once at the start, before anything large is made.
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

// Writes each page of fresh memory from the program itself, before a read
// from a file fills it. A page the kernel writes first (a read copying into
// it) is faulted in with the program's whole address space locked for
// reading, and a large page clears two megabytes meanwhile: no other
// thread may map, unmap or grow its heap until it is done, and on a busy
// machine the reading thread may wait for a core halfway. The window's
// thread, giving back a window's memory while a read went on, slept 15-60
// ms in that lock so, up to 300 ms on four loaded cores. A page the
// program writes itself is faulted in with only its own mapping locked.
void touchPages(void* data, size_t bytes);
