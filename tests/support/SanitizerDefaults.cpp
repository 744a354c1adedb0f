// Built into every test program, so a plain run, ctest and CI all check the
// same way: any sanitizer report fails the test.

extern "C" {

// intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and of LLVM up
// to 16) guesses the bounds of a dynamic TLS block from a pre-2.25 glibc
// header that no longer exists; when a block happens to start 16 bytes into a
// page it reads two unrelated words as the block's range, and at exit the
// leak check's tracer scans that range and dies ("Tracer caught signal 11").
// Dynamic TLS belongs only to libraries loaded at run time, here Qt's CUPS
// print support plugin with libcups and the libraries it brings; our code,
// Qt and everything linked at start-up keep their thread locals in static
// TLS, which the leak check still scans.
const char* __asan_default_options()
{
    return "abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// ThreadSanitizer (its own build): the program runs to its end and then
// fails (exit code 66) when there was any report, so one run shows every
// race of a test program.
const char* __tsan_default_options()
{
    return "second_deadlock_stack=1";
}

// Qt from the distribution is built without ThreadSanitizer, and its
// mutexes and reference counts are futexes and atomics the sanitizer does not
// see. Only Qt's own machinery is left out here, and only where it is at the
// top of a report: called_from_lib ignores the allocations, frees and copies
// that Qt's libraries make themselves (an event posted by one thread and
// freed by another, the buffers Qt's painting shares among its own threads),
// and those of GLib, whose main loop runs Qt's event dispatcher.
// Nothing names a frame that may be anywhere in a stack ("race:"), so a race
// of our own code inside a call queued from a worker is still reported; the
// ordering that Qt's queue gives such a call is told to the sanitizer where
// the program hands over (platform/QueuedCall.h), not suppressed.
const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           "called_from_lib:libQt6Network.so.6\n"
           "called_from_lib:libQt6PrintSupport.so.6\n"
           "called_from_lib:libglib-2.0.so.0\n";
}

// Allocations that system libraries keep for the life of the process (the
// font cache of the offscreen windows), not ours.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

}
