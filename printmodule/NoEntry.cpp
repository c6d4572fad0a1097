// A library named like the print module that has neither of its entry points:
// the tests load it to check how the program answers such a library.

extern "C" int PM01_placeholder() {
    return 0;
}
