#pragma once
// A write to a connection the peer has closed, or past the file size limit,
// must fail as a write with an error code, not end the process with a signal.
namespace orindel {

// Called once at start.
void ignore_signals_of_failed_writes();

}  // namespace orindel
