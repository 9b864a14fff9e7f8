#pragma once
// Starting another program without waiting for it. The program gets its arguments as they are: no shell reads
// them, so blanks, quotes or semicolons in an argument change nothing.

#include <string>
#include <vector>

namespace plat {

/// Starts program with args (argv[1..]; argv[0] is the program path) and
/// returns at once. The child inherits no descriptor beyond stdin, stdout
/// and stderr; it is reaped when it ends, so it never lingers as a zombie.
/// Returns 0 when started, else the errno value of the failure.
int spawnDetached(const std::string& program, const std::vector<std::string>& args, int* pidOut = nullptr);

} // namespace plat
