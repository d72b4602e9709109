// The process's heap on a POSIX system.
#pragma once

namespace veldorantika::posix {

// Hands the heap's free pages back to the system. The allocator keeps freed
// memory for the next allocations and gives back only the end of its heaps;
// a long session frees many blocks between live ones, and without this the
// resident size keeps those pages. Takes about 2 ms over the heap of a long
// session when little was freed since the last time, some 25 ms when tens of
// megabytes were.
void devolverMemoriaLibre();

}  // namespace veldorantika::posix
