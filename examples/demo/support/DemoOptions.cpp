// Command-line parsing of geomutil-demo.
#include "support/DemoOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace demo {
namespace {

// Both bounds are accepted values: parseOptions refuses 15 and 50000001 but takes 16 and 50000000.
// The usage text prints the same two constants, so a change here shows up there too.
constexpr std::uint64_t minCells = 16;
constexpr std::uint64_t maxCells = 50'000'000;
constexpr int maxSteps = 10'000;
constexpr std::uint64_t maxThreads = 256;
constexpr double maxRpm = 1e6;

// A whole decimal number with an optional binary suffix K, M or G (the
// memory limit is easier to give as "512M" than as nine digits).
std::uint64_t parseCount(const std::string& option, const std::string& text, bool allowSuffix) {
    // Reads the digits first, then at most one suffix letter, and insists that nothing is left
    // over. Since the target is unsigned, from_chars takes no sign, so "-5" is refused as not a
    // whole number, as are "" and " 5".
    std::uint64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Parsing stops at the first character that is not a digit: "512M" gives value 512 with rest
    // at the M.
    auto [rest, error] = std::from_chars(begin, end, value);
    // Overflow is told apart from malformed text here, because both leave value unset and only the
    // error code distinguishes them.
    if (error == std::errc::result_out_of_range) throw UsageError(option + ": " + text + " is too large");
    if (error != std::errc() || rest == begin) throw UsageError(option + ": expected a whole number, got \"" + text + "\"");
    std::uint64_t scale = 1;
    // A suffix counts only when it is the single character left, so "512MB" skips this block and
    // is refused below. Without allowSuffix "512M" is refused the same way.
    if (rest != end && allowSuffix && rest + 1 == end) {
        switch (*rest) {
        case 'K': case 'k': scale = 1ull << 10; break;
        case 'M': case 'm': scale = 1ull << 20; break;
        case 'G': case 'g': scale = 1ull << 30; break;
        // Scale 0 marks an unknown letter. Then rest is not advanced, so the check after this
        // block throws before anything divides by scale.
        default: scale = 0;
        }
        if (scale != 0) ++rest;
    }
    if (rest != end) throw UsageError(option + ": expected a whole number, got \"" + text + "\"");
    // Dividing the limit instead of multiplying the value finds the overflow before it happens.
    // With G the scale is 2^30 and the quotient 2^34 - 1, so 17179869183G passes and 17179869184G
    // is refused.
    if (value > std::numeric_limits<std::uint64_t>::max() / scale) throw UsageError(option + ": " + text + " is too large");
    return value * scale;
}

// Angles in degrees, ascending, inside (0, 360), separated by commas.
std::vector<double> parseCuts(const std::string& option, const std::string& text) {
    std::vector<double> cuts;
    std::size_t start = 0;
    // The comparison includes text.size() so that an empty text or a trailing comma yields one
    // more, empty item, which is refused. For "90," the second pass starts at 3, equal to the
    // size.
    while (start <= text.size()) {
        // Without a further comma find returns npos, which min turns into the end of the text. For
        // "90,180" the commas are taken at 2 and 6, so start becomes 3 and then 7, which ends the
        // loop.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        double angle = 0.0;
        const auto [rest, error] = std::from_chars(item.data(), item.data() + item.size(), angle);
        // The whole item must be consumed, so "90deg" and "90, 180" (a space before the number)
        // are refused.
        if (error != std::errc() || rest != item.data() + item.size() || item.empty())
            throw UsageError(option + ": expected angles in degrees separated by commas, got \"" + text + "\"");
        // The conditions are written as negated comparisons so that a NaN, which from_chars can
        // read from "nan", fails them. Equal neighbours such as "90,90" are refused as well, so no
        // sector between two cuts has zero width.
        if (!(angle > 0.0 && angle < 360.0) || (!cuts.empty() && !(angle > cuts.back())))
            throw UsageError(option + ": the angles must ascend strictly between 0 and 360, got \"" + text + "\"");
        cuts.push_back(angle);
        start = comma + 1;
    }
    return cuts;
}

// Revolutions per minute, of either sign (negative: the other way round),
// not zero: a rotor at rest would not turn between the steps.
double parseRpm(const std::string& option, const std::string& text) {
    double rpm = 0.0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), rpm);
    if (error != std::errc() || rest != text.data() + text.size() || text.empty())
        throw UsageError(option + ": expected revolutions per minute, got \"" + text + "\"");
    // The negated comparison refuses NaN as well as infinities and values beyond maxRpm. The limit
    // is written out in the message, so it has to be changed together with the constant.
    if (!(std::abs(rpm) <= maxRpm) || rpm == 0.0)
        throw UsageError(option + ": the speed must be non-zero and at most 1000000 either way, got \"" + text + "\"");
    return rpm;
}

}  // namespace

// Passages of the sector mode: enough for any blade row.
constexpr std::uint64_t maxSectors = 1000;

// Goes through the arguments once from the left and throws at the first one it cannot accept, so a
// bad argument is reported even after --help. An option given twice keeps its last value, and an
// empty list returns the defaults.
DemoOptions parseOptions(const std::vector<std::string>& arguments) {
    DemoOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Every option but the switches takes the next argument as its value.
        auto value = [&]() -> const std::string& {
            // This moves the loop's own index on to the value, and the loop's increment then
            // passes it: for "--cells 500" at index 0 the value is read at 1 and the loop goes on
            // at 2. It must therefore be called exactly once per option. The next argument is
            // taken whatever it looks like, even another option's name.
            if (i + 1 == arguments.size()) throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--profile") {
            options.profile = true;
        } else if (option == "--cells") {
            options.cells = parseCount(option, value(), false);
            if (options.cells < minCells || options.cells > maxCells)
                throw UsageError("--cells: " + std::to_string(options.cells) + " is outside " + std::to_string(minCells) +
                                 " to " + std::to_string(maxCells));
        } else if (option == "--steps") {
            // The count is kept in 64 bits until the range is checked, since casting first could
            // turn a huge number into a small one that passes. Zero steps are accepted.
            const std::uint64_t steps = parseCount(option, value(), false);
            if (steps > maxSteps) throw UsageError("--steps: " + std::to_string(steps) + " is more than " + std::to_string(maxSteps));
            options.steps = static_cast<int>(steps);
        } else if (option == "--rpm") {
            options.rpm = parseRpm(option, value());
        } else if (option == "--threads") {
            const std::uint64_t threads = parseCount(option, value(), false);
            if (threads < 1 || threads > maxThreads)
                throw UsageError("--threads: " + std::to_string(threads) + " is outside 1 to " + std::to_string(maxThreads));
            options.threads = static_cast<unsigned>(threads);
        } else if (option == "--memory-limit") {
            // This is the one count that may carry a suffix: "512M" becomes 536870912 bytes. No
            // range is checked, and 0 still sets the optional, which differs from leaving the
            // option out.
            options.memoryLimit = parseCount(option, value(), true);
        } else if (option == "--cuts") {
            options.cuts = parseCuts(option, value());
        } else if (option == "--sector") {
            const std::uint64_t sectors = parseCount(option, value(), false);
            // The lower bound also keeps 0 free, which in DemoOptions stands for the sector mode
            // not being asked for.
            if (sectors < 1 || sectors > maxSectors)
                throw UsageError("--sector: " + std::to_string(sectors) + " is outside 1 to " + std::to_string(maxSectors));
            options.sector = static_cast<int>(sectors);
        } else if (option == "--vtk") {
            options.vtkDirectory = value();
            if (options.vtkDirectory->empty()) throw UsageError("--vtk needs a directory");
        } else {
            throw UsageError("unknown argument \"" + option + "\"");
        }
    }
    return options;
}

std::string usageText(const std::string& program) {
    std::ostringstream text;
    // The cell limits and the defaults of --cells and --steps are inserted from the constants and
    // from a default DemoOptions, so they follow changes there. The remaining numbers, such as the
    // thread default, are plain text and must be edited by hand.
    text << "usage: " << program << " [--cells N] [--steps N] [--rpm R] [--threads N] [--memory-limit BYTES] [--vtk DIR] [--cuts DEG,...] [--sector N] [--profile]\n"
         << "\n"
         << "Builds a rotor-stator annular passage in the kernel's database, declares its\n"
         << "frame variants with GeomUtil's recipe setters, reads them, turns the rotor for\n"
         << "a few time steps and checks every result. Exit status 0 when all checks pass.\n"
         << "\n"
         << "  --cells N            cells of the whole passage, " << minCells << " to " << maxCells
         << " (default " << DemoOptions{}.cells << ")\n"
         << "  --steps N            time steps of the sliding rotor (default " << DemoOptions{}.steps << ")\n"
         << "  --rpm R              the rotor turns at R revolutions per minute (negative: the\n"
         << "                       other way round): its motion is set in the registries, a\n"
         << "                       step lasts as long as the rotor takes for 7.5 degrees, and\n"
         << "                       the rotor's grid velocity, relative velocity, Coriolis and\n"
         << "                       centrifugal terms are declared, read and checked\n"
         << "  --threads N          map each large array on N threads of this program\n"
         << "                       (default 1: on the reading thread alone)\n"
         << "  --memory-limit BYTES switch memory limiting on with this budget (suffix K, M or G\n"
         << "                       allowed); recipe arrays are then released and recomputed\n"
         << "  --vtk DIR            write the mesh and its arrays in the global and the rotor\n"
         << "                       frame as VTK files into DIR (created if missing), legacy\n"
         << "                       .vtk and XML .vtu; DIR/geomutil-demo.pvd opens the .vtu\n"
         << "                       files in ParaView as one time series\n"
         << "  --cuts DEG,...       under mpirun: the angles, one fewer than the ranks, where\n"
         << "                       the annulus is cut into the ranks' sectors (default: equal\n"
         << "                       sectors); a sector narrower than a zone's rows leaves it\n"
         << "                       empty on that rank\n"
         << "  --sector N           instead: one passage of an N-blade row, its periodic pair\n"
         << "                       checked, and the annulus as the passage's periodic images\n"
         << "                       (with --vtk: DIR/passage.vtk and DIR/annulus.vtk)\n"
         << "  --profile            print the scope tracer's report at the end\n"
         << "  --help               print this text\n";
    return text.str();
}

std::variant<DemoOptions, int> commandLine(const std::string& program, int argc, char** argv) {
    DemoOptions options;
    try {
        // The program name argv[0] is left out, so argc must be at least 1 for the range to be
        // valid.
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        // The fault goes to standard error with status 2, while requested help goes to standard
        // output with status 0, so help can be piped and scripts can tell the two apart.
        std::cerr << program << ": " << e.what() << "\n\n" << usageText(program);
        return 2;
    }
    if (options.help) {
        std::cout << usageText(program);
        return 0;
    }
    // Returning the struct selects the variant's first alternative; a caller tells "carry on" from
    // "stop now" by which alternative is held.
    return options;
}

}  // namespace demo
