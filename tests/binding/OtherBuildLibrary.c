/* A library of the other build: compiled for 32-bit x86 when the tests are
   64-bit and the reverse, so that they cannot load it. Its one export only
   makes it a proper DLL. */
__declspec(dllexport) int OtherBuildMarker(void) {
    return 32;
}
