#pragma once

namespace hpgl::wide_vectors {

// Whether the batch entries may use 32-byte vectors where the processor has them (the
// default). Turned off, they take the 16-byte path that every x86-64 processor can run, so
// that tests cover it on any machine.
void Allow(bool allowed);

}  // namespace hpgl::wide_vectors
