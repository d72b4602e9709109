// The process's heap on a POSIX system.
#pragma once

namespace veldorantika::posix {

// Hands the heap's free pages back to the system. The allocator keeps freed
// memory for the next allocations and gives back only the end of its heaps;
// a long session frees many blocks between live ones, and without this the
// resident size keeps those pages. Every 10 s in a session of busy real
// input with two prints loaded, it takes 5 to 11 ms.
void devolverMemoriaLibre();

}  // namespace veldorantika::posix
