/* A library of the other build: compiled for 32-bit x86, so that a 64-bit
   program cannot load it. Its one export only makes it a proper DLL. */
__declspec(dllexport) int OtherBuildMarker(void) {
    return 32;
}
