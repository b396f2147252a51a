// The dependency of NeedyLibrary.cpp; built, but never placed where the
// needy library is searched from.
extern "C" __declspec(dllexport) int VendorHelperVersion() {
    return 1;
}
