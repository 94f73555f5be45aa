#pragma once

// Keeps freed heap memory in the process instead of handing it back to the system at once.
// Open datasets hold their rows client-side (tens of MB for a large result); with the C library's
// default trimming that memory is returned at each close and faulted in again at the next open,
// which costs more than the fetch itself. Call once at the start of a program.
void tuneHeapForDatasets();
