// What a dialog of another process shows, as text: its enabled buttons and
// the rows of its list views; for a message box or the About box, its texts.
// The tour writes it beside each picture; DemoWalk puts it into its failure
// when an expected effect does not come.
//   DescribeDialog(mainDialog) ->
//     "Enabled: ZARNDLL_Open, ZARNDLL_Deinit, Clear, Info, Close\n"
//     "Observed Frames / Last Frame: 3 rows\n  | 10A | STD | Rx |  | \n..."
#pragma once

#include <windows.h>

#include <string>

std::string DescribeDialog(HWND dialog);
