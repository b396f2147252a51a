// Binds ZARNAPI.dll as the demo does and tells how it went: exit code 0 when
// bound; 1 and the problem on standard output when not. BindingTest starts it
// from a folder without a library, in a current directory that has one.
#include "control/ZarnApiLoader.h"

#include <cstdio>
#include <string>

int main() {
    std::string problem;
    if (BindZarnApi(problem)) {
        UnbindZarnApi();
        return 0;
    }
    std::fputs(problem.c_str(), stdout);
    return 1;
}
