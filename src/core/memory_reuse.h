#pragma once

// A whole-salon list holds tens of megabytes of rows and frees them when its screen closes or
// reloads. The C library hands freed memory back to the system at once, and the next list then
// takes every page from the system again, which costs as much as reading its rows. Call first thing
// in main: up to 64 MB freed stays with the program for reuse, in each of the allocator's arenas
// (the window's thread and each worker thread that built or freed such a list has one).
void keepFreedMemoryForReuse();
