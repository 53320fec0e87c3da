// What start-up asks of the machine: the processor class.
#pragma once

namespace platform {

// The processor family as the DOS detection numbered it: 3 (386) to 6 (686
// class and later). A 64-bit x86 processor is of the 686 class; elsewhere the
// graphics library's detection decides, and an unknown family counts as 6.
int cpu_family();

}  // namespace platform
