// geomutil-vtk-check: checks that VTK legacy files of unstructured grids are
// well formed, so CI notices when the demo's --vtk output breaks.
//
//   geomutil-vtk-check [--expect-files N] [--collection FILE.pvd] PATH...
//
// PATH is a .vtk file or a directory whose .vtk files are all checked. A file
// passes when its header is right (version line, title, ASCII or BINARY,
// DATASET UNSTRUCTURED_GRID), its POINTS, CELLS and CELL_TYPES sections hold
// exactly the counts they announce, every cell's node indices lie among the
// points and match its cell type's node count, CELL_DATA and POINT_DATA
// announce the cell and point counts, every attribute array holds one tuple
// per cell or point, all numbers are finite, and nothing is left over. Exit
// status 0 when every file passes (and, with --expect-files, their number
// is N).
//
// With --collection, the .pvd file that ties the files into a time series
// is checked too: it is a VTKFile of type Collection, each of its DataSet
// entries has a timestep and names (relative to the .pvd's directory) a file
// that exists, and every .vtk file checked is named by it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Malformed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads keyword lines and the numbers between them, in either encoding.
class LegacyReader {
public:
    explicit LegacyReader(std::string content) : text_(std::move(content)) {}

    bool atEnd() {
        skipSpace();
        return pos_ >= text_.size();
    }

    std::string line() {
        const std::size_t end = text_.find('\n', pos_);
        if (end == std::string::npos && pos_ >= text_.size()) throw Malformed("unexpected end of file");
        std::string result = text_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
        pos_ = end == std::string::npos ? text_.size() : end + 1;
        if (!result.empty() && result.back() == '\r') result.pop_back();
        return result;
    }

    // The next non-empty line, split into words.
    std::vector<std::string> keywordLine() {
        skipSpace();
        std::istringstream words(line());
        std::vector<std::string> result;
        for (std::string w; words >> w;) result.push_back(w);
        return result;
    }

    void setBinary(bool binary) { binary_ = binary; }

    // `count` numbers of the VTK data type `type`, as doubles.
    std::vector<double> numbers(std::uint64_t count, const std::string& type, const std::string& what) {
        std::vector<double> values;
        values.reserve(std::size_t(std::min<std::uint64_t>(count, 1u << 24)));
        if (!binary_) {
            for (std::uint64_t i = 0; i < count; ++i) values.push_back(asciiNumber(what));
            return values;
        }
        const std::size_t size = typeSize(type);
        if (count > (text_.size() - pos_) / size)
            throw Malformed(what + ": " + std::to_string(count) + " values announced, file ends before");
        for (std::uint64_t i = 0; i < count; ++i, pos_ += size) values.push_back(binaryNumber(type, size));
        return values;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    double asciiNumber(const std::string& what) {
        skipSpace();
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (begin == pos_) throw Malformed(what + ": file ends before all values");
        const std::string word = text_.substr(begin, pos_ - begin);
        std::size_t used = 0;
        double value = 0.0;
        try {
            value = std::stod(word, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != word.size()) throw Malformed(what + ": \"" + word + "\" is not a number");
        return value;
    }

    static std::size_t typeSize(const std::string& type) {
        static const std::map<std::string, std::size_t> sizes = {
            {"double", 8}, {"float", 4}, {"int", 4}, {"unsigned_int", 4}, {"long", 8},
            {"unsigned_long", 8}, {"short", 2}, {"unsigned_short", 2}, {"char", 1}, {"unsigned_char", 1}};
        const auto it = sizes.find(type);
        if (it == sizes.end()) throw Malformed("unknown data type \"" + type + "\"");
        return it->second;
    }

    // Binary legacy data is big-endian.
    double binaryNumber(const std::string& type, std::size_t size) const {
        unsigned char bytes[8];
        std::memcpy(bytes, text_.data() + pos_, size);
        if constexpr (std::endian::native == std::endian::little) std::reverse(bytes, bytes + size);
        auto as = [&]<class T>(T) {
            T v;
            std::memcpy(&v, bytes, sizeof(T));
            return static_cast<double>(v);
        };
        if (type == "double") return as(double{});
        if (type == "float") return as(float{});
        if (type == "int") return as(std::int32_t{});
        if (type == "unsigned_int") return as(std::uint32_t{});
        if (type == "long") return as(std::int64_t{});
        if (type == "unsigned_long") return as(std::uint64_t{});
        if (type == "short") return as(std::int16_t{});
        if (type == "unsigned_short") return as(std::uint16_t{});
        if (type == "char") return as(std::int8_t{});
        return as(std::uint8_t{});
    }

    std::string text_;
    std::size_t pos_ = 0;
    bool binary_ = false;
};

std::uint64_t count(const std::vector<std::string>& words, std::size_t index, const std::string& what) {
    if (index >= words.size()) throw Malformed(what + ": count missing");
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        value = std::stoull(words[index], &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != words[index].size() || words[index][0] == '-')
        throw Malformed(what + ": \"" + words[index] + "\" is not a count");
    return value;
}

void expectWords(const std::vector<std::string>& words, std::size_t n, const std::string& what) {
    if (words.size() != n) throw Malformed(what + ": expected " + std::to_string(n) + " words on the line");
}

void requireFinite(const std::vector<double>& values, const std::string& what) {
    for (double v : values)
        if (!std::isfinite(v)) throw Malformed(what + ": holds a value that is not finite");
}

// Node counts of the linear cell types a legacy unstructured grid may hold.
int nodesOfCellType(int type) {
    switch (type) {
    case 1: return 1;   // vertex
    case 3: return 2;   // line
    case 5: return 3;   // triangle
    case 9: return 4;   // quad
    case 10: return 4;  // tetra
    case 12: return 8;  // hexahedron
    case 13: return 6;  // wedge
    case 14: return 5;  // pyramid
    default: return -1;
    }
}

struct Summary {
    std::uint64_t points = 0;
    std::uint64_t cells = 0;
    std::vector<std::string> attributes;
};

// Attribute arrays after CELL_DATA or POINT_DATA, up to the next section.
void readAttributes(LegacyReader& in, std::vector<std::string>& words, std::uint64_t tuples, const std::string& where,
                    Summary& summary) {
    for (;;) {
        if (in.atEnd()) {
            words.clear();
            return;
        }
        words = in.keywordLine();
        const std::string& keyword = words[0];
        if (keyword == "VECTORS" || keyword == "NORMALS") {
            expectWords(words, 3, keyword);
            requireFinite(in.numbers(3 * tuples, words[2], where + " " + words[1]), where + " " + words[1]);
        } else if (keyword == "SCALARS") {
            if (words.size() != 3 && words.size() != 4) throw Malformed("SCALARS: expected 3 or 4 words on the line");
            const std::uint64_t components = words.size() == 4 ? count(words, 3, "SCALARS") : 1;
            const std::vector<std::string> table = in.keywordLine();
            if (table.size() != 2 || table[0] != "LOOKUP_TABLE") throw Malformed("SCALARS: LOOKUP_TABLE line missing");
            requireFinite(in.numbers(components * tuples, words[2], where + " " + words[1]), where + " " + words[1]);
        } else {
            return;  // the next section
        }
        summary.attributes.push_back(where + ":" + words[1]);
    }
}

Summary checkFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw Malformed("cannot be opened");
    std::ostringstream content;
    content << stream.rdbuf();
    LegacyReader in(content.str());

    if (in.line().rfind("# vtk DataFile Version ", 0) != 0) throw Malformed("first line is not \"# vtk DataFile Version x.x\"");
    if (in.line().size() > 256) throw Malformed("title longer than 256 characters");
    const std::string encoding = in.line();
    if (encoding != "ASCII" && encoding != "BINARY") throw Malformed("third line is neither ASCII nor BINARY");
    in.setBinary(encoding == "BINARY");
    const std::vector<std::string> dataset = in.keywordLine();
    if (dataset != std::vector<std::string>{"DATASET", "UNSTRUCTURED_GRID"})
        throw Malformed("expected \"DATASET UNSTRUCTURED_GRID\"");

    Summary summary;
    std::vector<std::string> words = in.keywordLine();
    if (words.empty() || words[0] != "POINTS") throw Malformed("POINTS section missing");
    expectWords(words, 3, "POINTS");
    summary.points = count(words, 1, "POINTS");
    requireFinite(in.numbers(3 * summary.points, words[2], "POINTS"), "POINTS");

    words = in.keywordLine();
    if (words.empty() || words[0] != "CELLS") throw Malformed("CELLS section missing");
    expectWords(words, 3, "CELLS");
    summary.cells = count(words, 1, "CELLS");
    const std::uint64_t listSize = count(words, 2, "CELLS");
    const std::vector<double> list = in.numbers(listSize, "int", "CELLS");
    std::vector<int> nodesPerCell;
    std::size_t at = 0;
    for (std::uint64_t c = 0; c < summary.cells; ++c) {
        if (at >= list.size()) throw Malformed("CELLS: list ends after " + std::to_string(c) + " cells");
        const double n = list[at++];
        if (n < 1 || n > double(list.size() - at)) throw Malformed("CELLS: cell " + std::to_string(c) + " runs past the list");
        for (int k = 0; k < int(n); ++k, ++at)
            if (list[at] < 0 || list[at] >= double(summary.points))
                throw Malformed("CELLS: cell " + std::to_string(c) + " names a point that does not exist");
        nodesPerCell.push_back(int(n));
    }
    if (at != list.size()) throw Malformed("CELLS: list size does not match the cells it holds");

    words = in.keywordLine();
    if (words.empty() || words[0] != "CELL_TYPES") throw Malformed("CELL_TYPES section missing");
    expectWords(words, 2, "CELL_TYPES");
    if (count(words, 1, "CELL_TYPES") != summary.cells) throw Malformed("CELL_TYPES count differs from CELLS");
    const std::vector<double> types = in.numbers(summary.cells, "int", "CELL_TYPES");
    for (std::uint64_t c = 0; c < summary.cells; ++c)
        if (nodesOfCellType(int(types[c])) != nodesPerCell[c])
            throw Malformed("CELL_TYPES: cell " + std::to_string(c) + " has a type that does not fit its node count");

    words = in.atEnd() ? std::vector<std::string>{} : in.keywordLine();
    bool cellData = false, pointData = false;
    while (!words.empty()) {
        if (words[0] == "CELL_DATA" && !cellData) {
            expectWords(words, 2, "CELL_DATA");
            if (count(words, 1, "CELL_DATA") != summary.cells) throw Malformed("CELL_DATA count differs from CELLS");
            cellData = true;
            readAttributes(in, words, summary.cells, "cell", summary);
        } else if (words[0] == "POINT_DATA" && !pointData) {
            expectWords(words, 2, "POINT_DATA");
            if (count(words, 1, "POINT_DATA") != summary.points) throw Malformed("POINT_DATA count differs from POINTS");
            pointData = true;
            readAttributes(in, words, summary.points, "point", summary);
        } else {
            throw Malformed("unexpected \"" + words[0] + "\"");
        }
    }
    return summary;
}

// The value of attribute `name` in the tag `tag`, or nothing.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t begin = at + key.size(), end = tag.find('"', begin);
    if (end == std::string::npos) return std::nullopt;
    return tag.substr(begin, end - begin);
}

// Checks the collection and returns how many data sets it holds.
std::size_t checkCollection(const std::filesystem::path& file, const std::vector<std::filesystem::path>& checked) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw Malformed("cannot be opened");
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string text = content.str();
    if (text.rfind("<?xml", 0) != 0) throw Malformed("does not begin with an XML declaration");
    const std::size_t root = text.find("<VTKFile");
    if (root == std::string::npos || attribute(text.substr(root, text.find('>', root) - root), "type") != "Collection")
        throw Malformed("is not a VTKFile of type Collection");

    std::set<std::filesystem::path> named;
    std::size_t dataSets = 0;
    for (std::size_t at = text.find("<DataSet"); at != std::string::npos; at = text.find("<DataSet", at + 1)) {
        const std::string tag = text.substr(at, text.find('>', at) - at);
        const std::optional<std::string> name = attribute(tag, "file");
        if (!name) throw Malformed("data set " + std::to_string(dataSets) + " names no file");
        if (!attribute(tag, "timestep")) throw Malformed("data set " + std::to_string(dataSets) + " has no timestep");
        const std::filesystem::path path = file.parent_path() / *name;
        if (!std::filesystem::exists(path)) throw Malformed("names " + *name + ", which does not exist");
        named.insert(std::filesystem::weakly_canonical(path));
        ++dataSets;
    }
    for (const auto& vtk : checked)
        if (!named.count(std::filesystem::weakly_canonical(vtk)))
            throw Malformed("does not name " + vtk.filename().string());
    return dataSets;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    long expected = -1;
    std::optional<std::filesystem::path> collection;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--expect-files" && i + 1 < argc) {
            expected = std::stol(argv[++i]);
        } else if (argument == "--collection" && i + 1 < argc) {
            collection = argv[++i];
        } else if (std::filesystem::is_directory(argument)) {
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                if (entry.path().extension() == ".vtk") files.push_back(entry.path());
        } else {
            files.emplace_back(argument);
        }
    }
    if (files.empty() && expected < 0) {
        std::cerr << "usage: geomutil-vtk-check [--expect-files N] [--collection FILE.pvd] PATH...\n";
        return 2;
    }
    std::sort(files.begin(), files.end());

    int failures = 0;
    for (const auto& file : files) {
        try {
            const Summary s = checkFile(file);
            std::cout << "ok    " << file.string() << ": " << s.points << " points, " << s.cells << " cells, "
                      << s.attributes.size() << " attribute arrays\n";
        } catch (const std::exception& e) {
            std::cout << "FAIL  " << file.string() << ": " << e.what() << '\n';
            ++failures;
        }
    }
    if (collection) {
        try {
            const std::size_t dataSets = checkCollection(*collection, files);
            std::cout << "ok    " << collection->string() << ": " << dataSets << " data sets, every file named\n";
        } catch (const std::exception& e) {
            std::cout << "FAIL  " << collection->string() << ": " << e.what() << '\n';
            ++failures;
        }
    }
    if (expected >= 0 && long(files.size()) != expected) {
        std::cout << "FAIL  expected " << expected << " files, found " << files.size() << '\n';
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
