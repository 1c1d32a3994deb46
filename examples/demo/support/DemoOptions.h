// Command-line options of geomutil-demo and their parsing.
//
// Parsing is kept apart from the program so that a bad argument is reported
// with the usage text before anything is built.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace demo {

/// What the user asked for on the command line.
struct DemoOptions {
    std::uint64_t cells = 200000;           ///< cells of the whole passage (both zones)
    int steps = 3;                          ///< time steps of the sliding rotor
    std::optional<double> rpm;              ///< set: the rotor turns at this speed, its motion declared
    std::optional<std::uint64_t> memoryLimit;  ///< bytes; set: memory limiting on
    std::optional<std::string> vtkDirectory;   ///< set: write VTK legacy files there
    std::vector<double> cuts;               ///< degrees where the annulus is cut between ranks; empty: equal sectors
    unsigned threads = 1;                   ///< threads of each large recompute; 1: the reading thread alone
    bool profile = false;                   ///< print the scope tracer's report
    int sector = 0;                         ///< set (N >= 1): the sector mode, one passage of N (SectorMode.h)
    bool help = false;                      ///< print the usage text and stop
};

/// A command line that cannot be understood; what() says which argument.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Parses the arguments after the program name. Throws UsageError.
DemoOptions parseOptions(const std::vector<std::string>& arguments);

/// The usage text, naming the program as `program`.
std::string usageText(const std::string& program);

/// The options of the command line `argv`; or, when the program is to stop
/// at once, its exit status: 0 after printing the usage text for --help, 2
/// after printing the fault and the usage text on standard error.
std::variant<DemoOptions, int> commandLine(const std::string& program, int argc, char** argv);

}  // namespace demo
