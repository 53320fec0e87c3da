// What start-up asks of the machine: the processor class and the mouse
// driver's detection (function 0).
#pragma once

namespace machine {

// The processor family as the DOS detection numbered it: 3 (386) to 6 (686
// class and later). A 64-bit x86 processor is of the 686 class; elsewhere the
// graphics library's detection decides, and an unknown family counts as 6.
int cpu_family();

// The mouse driver's function 0 (reset and detect) over the graphics
// library's mouse: the number of buttons, 0 when there is no mouse.
int mouse_driver_detect();

}  // namespace machine
