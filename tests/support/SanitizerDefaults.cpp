// Built into every test program, so a plain run, ctest and CI all check the
// same way: any sanitizer report fails the test.

extern "C" {

const char* __asan_default_options()
{
    return "abort_on_error=1:detect_leaks=1";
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
