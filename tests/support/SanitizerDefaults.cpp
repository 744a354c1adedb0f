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
// mutexes and wait conditions are futexes the sanitizer does not see: a
// call queued to the main thread (the posting, its delivery, the deletion
// of the call object), a task of Qt's thread pool and the buffers Qt's
// painting shares among its own threads look unordered to it. Only Qt's
// own machinery is named here, never a function of ours.
const char* __tsan_default_suppressions()
{
    return "race:QCoreApplicationPrivate::sendPostedEvents\n"
           "race:QMetaObject::invokeMethod\n"
           "race:QtPrivate::QFunctorSlotObject\n"
           "race:QWaitCondition\n"
           "race:QThreadPoolPrivate::enqueueTask\n"
           "race:QRunnable::create\n"
           "race:QArrayData::reallocateUnaligned\n"
           "race:QArrayData::allocate\n"
           "called_from_lib:libQt6Gui.so.6\n";
}

// Allocations that system libraries keep for the life of the process (the
// font cache of the offscreen windows), not ours.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

}
