#pragma once

// Keeps freed heap memory in the process instead of handing it back to the system at once.
// Open datasets hold their rows client-side (tens of MB for a large result); with the C library's
// default trimming that memory is returned at each close and faulted in again at the next open,
// which costs more than the fetch itself. Call once at the start of a program.
void tuneHeapForDatasets();

// Keeps the local time zone loaded once for the process. Without TZ set, the C library checks
// /etc/localtime again (a stat() call) every time a local date and time is built, and every
// timestamp a dataset reads becomes one: a tenth of a short query's time. TZ set to that same file
// gives the same zone, read once; a TZ the user set is kept. Call at the start of a program,
// before any thread starts.
void keepLocalTimeZoneLoaded();
