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

// Allocations that system libraries keep for the life of the process (the
// font cache of the offscreen windows), not ours.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

}
