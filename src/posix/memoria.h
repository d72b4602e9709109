// The process's heap on a POSIX system.
#pragma once

namespace veldorantika::posix {

// Hands the heap's free pages back to the system. The allocator keeps freed
// memory for the next allocations and gives back only the end of its heaps;
// a long session frees many blocks between live ones, and without this the
// resident size keeps those pages. Takes a few milliseconds when much was
// freed since the last time, well under one when little was.
void devolverMemoriaLibre();

}  // namespace veldorantika::posix
