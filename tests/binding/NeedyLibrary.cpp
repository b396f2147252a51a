// A ZARNAPI.dll that imports a function of VendorHelper.dll, a library that
// is not shipped beside it: as a device library whose own dependency was not
// installed, it cannot load.
extern "C" __declspec(dllimport) int VendorHelperVersion();

extern "C" __declspec(dllexport) int NeedyLibraryUsesItsHelper() {
    return VendorHelperVersion();
}
