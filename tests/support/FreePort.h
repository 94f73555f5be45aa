#pragma once
// A TCP port nobody listens on at the moment, for servers started by tests.

namespace qvtest {

// A port free on 127.0.0.1 (0 when the system gives none).
int freePort();

} // namespace qvtest
