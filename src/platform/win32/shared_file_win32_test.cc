// The shared files' cases (../shared_file_test.cc) on the Win32 backend, whose
// writer lock is LockFileEx on one byte past any end.
#include "../shared_file_test.cc"
