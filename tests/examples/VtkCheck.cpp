// geomutil-vtk-check: checks that VTK files of unstructured grids, legacy
// (.vtk) and XML (.vtu), are well formed, so CI notices when the demo's --vtk
// output breaks.
//
//   geomutil-vtk-check [--expect-files N] [--collection FILE.pvd] PATH...
//
// PATH is a .vtk or .vtu file or a directory whose .vtk and .vtu files are
// all checked. A legacy file
// passes when its header is right (version line, title, ASCII or BINARY,
// DATASET UNSTRUCTURED_GRID), its POINTS, CELLS and CELL_TYPES sections hold
// exactly the counts they announce, every cell's node indices lie among the
// points and match its cell type's node count, CELL_DATA and POINT_DATA
// announce the cell and point counts, every attribute array holds one tuple
// per cell or point, all numbers are finite, and nothing is left over. Exit
// status 0 when every file passes (and, with --expect-files, their number
// is N).
//
// An XML file passes when it is a VTKFile of type UnstructuredGrid with
// UInt64 block headers, every DataArray is appended raw data whose block lies
// in the file and holds exactly the values its section needs (three per
// point for Points, one offset and one type per cell, components times the
// points or cells for PointData and CellData), all numbers are finite, every
// connectivity entry names a point, and the offsets step by the node count
// of each cell's type up to the connectivity's length.
//
// With --collection, the .pvd file that ties the files into a time series
// is checked too: it is a VTKFile of type Collection, each of its DataSet
// entries has a timestep and names (relative to the .pvd's directory) a file
// that exists, and every .vtu file checked is named by it (the series is
// made of XML files: the collection reader reads no legacy files).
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

// Thrown for whatever breaks the format, with a message that names the section or array but not
// the file. main catches it, puts the path in front and goes on with the next file, so a check may
// stop at its first finding.
class Malformed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The binary number types of both formats, by their names in each.
enum class Number { F64, F32, I64, U64, I32, U32, I16, U16, I8, U8 };

// Bytes that one value takes in a file. Both readers divide by this to turn a block's length into
// a count of values.
std::size_t sizeOf(Number n) {
    switch (n) {
    case Number::F64: case Number::I64: case Number::U64: return 8;
    case Number::F32: case Number::I32: case Number::U32: return 4;
    case Number::I16: case Number::U16: return 2;
    case Number::I8: case Number::U8: return 1;
    }
    // No listed enumerator gets here. A new one needs its own case above, since a size of 0 would
    // end up as a divisor in the callers.
    return 0;
}

// Shared lookup behind the two name tables. An unlisted name throws, so callers always get a
// number type with a known size.
Number numberType(const std::map<std::string, Number>& names, const std::string& type) {
    const auto it = names.find(type);
    if (it == names.end()) throw Malformed("unknown data type \"" + type + "\"");
    return it->second;
}

Number legacyType(const std::string& type) {
    static const std::map<std::string, Number> names = {
        {"double", Number::F64}, {"float", Number::F32}, {"int", Number::I32}, {"unsigned_int", Number::U32},
        {"long", Number::I64}, {"unsigned_long", Number::U64}, {"short", Number::I16},
        {"unsigned_short", Number::U16}, {"char", Number::I8}, {"unsigned_char", Number::U8}};
    return numberType(names, type);
}

Number xmlType(const std::string& type) {
    static const std::map<std::string, Number> names = {
        {"Float64", Number::F64}, {"Float32", Number::F32}, {"Int64", Number::I64}, {"UInt64", Number::U64},
        {"Int32", Number::I32}, {"UInt32", Number::U32}, {"Int16", Number::I16}, {"UInt16", Number::U16},
        {"Int8", Number::I8}, {"UInt8", Number::U8}};
    return numberType(names, type);
}

// One binary number at `at`, its bytes reversed first when `swap`.
double decode(const char* at, Number type, bool swap) {
    unsigned char bytes[8];
    const std::size_t size = sizeOf(type);
    std::memcpy(bytes, at, size);
    // Reverses just the bytes of this value, not the whole buffer: a 2-byte 01 02 becomes 02 01
    // and the other six bytes stay unused.
    if (swap) std::reverse(bytes, bytes + size);
    // The argument serves only to pick T. Copying with memcpy avoids reading through a misaligned
    // or wrongly typed pointer, since values can start at any byte of the file.
    auto as = [&]<class T>(T) {
        T v;
        std::memcpy(&v, bytes, sizeof(T));
        return static_cast<double>(v);
    };
    switch (type) {
    case Number::F64: return as(double{});
    case Number::F32: return as(float{});
    case Number::I64: return as(std::int64_t{});
    case Number::U64: return as(std::uint64_t{});
    case Number::I32: return as(std::int32_t{});
    case Number::U32: return as(std::uint32_t{});
    case Number::I16: return as(std::int16_t{});
    case Number::U16: return as(std::uint16_t{});
    case Number::I8: return as(std::int8_t{});
    case Number::U8: return as(std::uint8_t{});
    }
    return 0.0;
}

// Reads keyword lines and the numbers between them, in either encoding.
class LegacyReader {
public:
    explicit LegacyReader(std::string content) : text_(std::move(content)) {}

    // Skips white space first, so trailing blank lines count as the end. Call it only between
    // sections: in front of binary data it could swallow value bytes that look like white space.
    bool atEnd() {
        skipSpace();
        return pos_ >= text_.size();
    }

    // Takes the text up to the next newline and leaves the position just behind it, which is where
    // binary values start after a keyword line. A last line without a newline is still returned, a
    // trailing carriage return is dropped, and it throws only when no text is left.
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
        // Passes the newline that may follow a block of values and any blank lines. The line read
        // next then holds at least one word, or line() throws at the end of the file, so callers
        // may use the first word.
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
        // The count comes from the file, so the memory reserved up front is capped at 2^24 values.
        // A larger count that is real just makes the vector grow, and a false one fails when the
        // values run out.
        values.reserve(std::size_t(std::min<std::uint64_t>(count, 1u << 24)));
        if (!binary_) {
            for (std::uint64_t i = 0; i < count; ++i) values.push_back(asciiNumber(what));
            return values;
        }
        const Number number = legacyType(type);
        const std::size_t size = sizeOf(number);
        // Dividing the remaining bytes by the size avoids the overflow that count * size could
        // have. With 20 bytes left and 8-byte doubles, 20 / 8 gives 2, so an announced count of 3
        // is refused.
        if (count > (text_.size() - pos_) / size)
            throw Malformed(what + ": " + std::to_string(count) + " values announced, file ends before");
        // Binary legacy data is big-endian.
        const bool swap = std::endian::native == std::endian::little;
        for (std::uint64_t i = 0; i < count; ++i, pos_ += size) values.push_back(decode(text_.data() + pos_, number, swap));
        return values;
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Takes one word up to the next white space, so values may be spread over lines in any way.
    // The position ends right behind the word, and the next call or keywordLine() skips the gap.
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
        // stod stops quietly at the first character it can't use, so the whole word must have been
        // consumed. For "1.5x" it uses 3 of 4 characters and the word is refused; a value out of
        // range such as 1e999 throws and ends here too, with used at 0.
        if (used != word.size()) throw Malformed(what + ": \"" + word + "\" is not a number");
        return value;
    }

    // The whole file is held in memory, and pos_ is the next unread byte. Each read moves pos_
    // forward and nothing moves it back, so sections have to be read in file order.
    std::string text_;
    std::size_t pos_ = 0;
    bool binary_ = false;
};

// Reads the word at `index` as an unsigned count. A missing word, trailing characters and values
// beyond 64 bits all throw Malformed.
std::uint64_t count(const std::vector<std::string>& words, std::size_t index, const std::string& what) {
    if (index >= words.size()) throw Malformed(what + ": count missing");
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        value = std::stoull(words[index], &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The minus sign needs its own test because stoull accepts it and wraps: "-1" would come back
    // as 2^64 - 1. The words come from splitting at white space, so none is empty and the first
    // character exists.
    if (used != words[index].size() || words[index][0] == '-')
        throw Malformed(what + ": \"" + words[index] + "\" is not a count");
    return value;
}

// Called before the words are used by index, so that a short line gives a clear message and not a
// read past the vector.
void expectWords(const std::vector<std::string>& words, std::size_t n, const std::string& what) {
    if (words.size() != n) throw Malformed(what + ": expected " + std::to_string(n) + " words on the line");
}

// Needed for ASCII files as well as binary ones, because stod reads "nan" and "inf" as numbers.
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
    // In a legacy file each cell has at least one node, so -1 matches no cell and an unlisted type
    // is refused there.
    default: return -1;
    }
}

// Filled by both the legacy and the XML check. The counts are read early and then serve as the
// measure for the later arrays; attributes holds entries such as "cell:name" or "point:name", of
// which main prints just the number.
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
            // `words` is also the result. It comes back empty at the end of the file, which ends
            // the loop in checkFile, or else holds the keyword line that this function has read
            // but could not use.
            words.clear();
            return;
        }
        words = in.keywordLine();
        const std::string& keyword = words[0];
        if (keyword == "VECTORS" || keyword == "NORMALS") {
            expectWords(words, 3, keyword);
            // Vectors and normals have three components per tuple, so 10 cells need 30 values. The
            // third word of the line is the data type, which binary data needs for its value size.
            requireFinite(in.numbers(3 * tuples, words[2], where + " " + words[1]), where + " " + words[1]);
        } else if (keyword == "SCALARS") {
            if (words.size() != 3 && words.size() != 4) throw Malformed("SCALARS: expected 3 or 4 words on the line");
            // The fourth word of a SCALARS line is optional and gives the components per tuple,
            // with 1 as the default. "SCALARS a float 2" over 10 points therefore reads 20 values.
            const std::uint64_t components = words.size() == 4 ? count(words, 3, "SCALARS") : 1;
            // This line stands between the SCALARS line and the values, so it must be consumed
            // first. Otherwise its words would be taken for numbers, or its bytes for binary data.
            const std::vector<std::string> table = in.keywordLine();
            if (table.size() != 2 || table[0] != "LOOKUP_TABLE") throw Malformed("SCALARS: LOOKUP_TABLE line missing");
            requireFinite(in.numbers(components * tuples, words[2], where + " " + words[1]), where + " " + words[1]);
        } else {
            // The line is already consumed, so it goes back to the caller in `words`. An attribute
            // keyword not handled above takes this way too, and checkFile then refuses it as
            // unexpected.
            return;  // the next section
        }
        summary.attributes.push_back(where + ":" + words[1]);
    }
}

Summary checkFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes unchanged. A text stream may translate line ends on some
    // platforms, which would damage binary values and shift positions.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw Malformed("cannot be opened");
    std::ostringstream content;
    content << stream.rdbuf();
    LegacyReader in(content.str());

    // The first three lines are read by position with line(). keywordLine() would skip an empty
    // title and take the encoding line for it.
    if (in.line().rfind("# vtk DataFile Version ", 0) != 0) throw Malformed("first line is not \"# vtk DataFile Version x.x\"");
    if (in.line().size() > 256) throw Malformed("title longer than 256 characters");
    const std::string encoding = in.line();
    if (encoding != "ASCII" && encoding != "BINARY") throw Malformed("third line is neither ASCII nor BINARY");
    // Must come before the first call of numbers(), since the reader starts out in ASCII mode.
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
    // The list size counts every integer in the section, both the node counts and the node
    // indices. A tetra and a triangle give "CELLS 2 9": 1 + 4 for the first and 1 + 3 for the
    // second.
    const std::uint64_t listSize = count(words, 2, "CELLS");
    // CELLS and CELL_TYPES lines carry no data type word, so the type is given here: 4-byte
    // integers when the file is binary.
    const std::vector<double> list = in.numbers(listSize, "int", "CELLS");
    std::vector<int> nodesPerCell;
    // Walks the flat list, where each cell is its node count followed by that many indices. For 4
    // 0 1 2 3 3 1 2 4 it goes from 0 to 5 after the tetra and to 9 after the triangle, which is
    // the size of the list.
    std::size_t at = 0;
    for (std::uint64_t c = 0; c < summary.cells; ++c) {
        if (at >= list.size()) throw Malformed("CELLS: list ends after " + std::to_string(c) + " cells");
        const double n = list[at++];
        // By now `at` is past the count, so list.size() - at is what remains for indices. Checking
        // this first keeps the inner loop within the list.
        if (n < 1 || n > double(list.size() - at)) throw Malformed("CELLS: cell " + std::to_string(c) + " runs past the list");
        for (int k = 0; k < int(n); ++k, ++at)
            if (list[at] < 0 || list[at] >= double(summary.points))
                throw Malformed("CELLS: cell " + std::to_string(c) + " names a point that does not exist");
        nodesPerCell.push_back(int(n));
    }
    // Values left after the last cell mean that the announced size and the cells disagree, even
    // though every cell was well formed.
    if (at != list.size()) throw Malformed("CELLS: list size does not match the cells it holds");

    words = in.keywordLine();
    if (words.empty() || words[0] != "CELL_TYPES") throw Malformed("CELL_TYPES section missing");
    expectWords(words, 2, "CELL_TYPES");
    if (count(words, 1, "CELL_TYPES") != summary.cells) throw Malformed("CELL_TYPES count differs from CELLS");
    // The equal counts checked just above let types and nodesPerCell be indexed by the same cell
    // number below.
    const std::vector<double> types = in.numbers(summary.cells, "int", "CELL_TYPES");
    for (std::uint64_t c = 0; c < summary.cells; ++c)
        if (nodesOfCellType(int(types[c])) != nodesPerCell[c])
            throw Malformed("CELL_TYPES: cell " + std::to_string(c) + " has a type that does not fit its node count");

    // Attributes are optional, so a file may end here. The end has to be tested first because
    // keywordLine() throws when nothing is left.
    words = in.atEnd() ? std::vector<std::string>{} : in.keywordLine();
    // The two sections may come in either order, but each at most once: a second CELL_DATA falls
    // through to the "unexpected" error.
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

// ---- XML files -------------------------------------------------------------

// The value of attribute `name` in the tag `tag`, or nothing.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps a name from matching the tail of a longer one: "type" must not find
    // the value of "header_type". It also means that the attribute has to follow a space, not a
    // line break.
    const std::string key = " " + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t begin = at + key.size(), end = tag.find('"', begin);
    if (end == std::string::npos) return std::nullopt;
    return tag.substr(begin, end - begin);
}

// What one DataArray tag says about its block. The tags are all collected first and the blocks
// read later, when the cell and point counts and the start of the data are known. The offset
// counts from the byte after the underscore in AppendedData.
struct XmlArray {
    std::string section;  // Points, Cells, PointData or CellData
    std::string name;
    std::string type;
    std::uint64_t components = 1;
    std::uint64_t offset = 0;
};

std::uint64_t xmlCount(const std::string& tag, const std::string& name, const std::string& what) {
    const std::optional<std::string> text = attribute(tag, name);
    if (!text) throw Malformed(what + ": " + name + " missing");
    std::size_t used = 0;
    std::uint64_t value = 0;
    try {
        value = std::stoull(*text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // An empty attribute makes stoull throw, and used then equals the text's size of 0, so the
    // test for 0 is what refuses it.
    if (used == 0 || used != text->size() || (*text)[0] == '-')
        throw Malformed(what + ": " + name + " \"" + *text + "\" is not a count");
    return value;
}

Summary checkXmlFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw Malformed("cannot be opened");
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string text = content.str();

    const std::size_t appended = text.find("<AppendedData");
    // Tags are searched only in front of the appended data, since raw bytes may happen to contain
    // '<' or '>'. Without an AppendedData tag the header is the whole text, and the missing tag is
    // reported after the loop.
    const std::string header = text.substr(0, appended);
    Summary summary;
    std::vector<XmlArray> arrays;
    bool swap = false, piece = false;
    std::string section;
    for (std::size_t at = header.find('<'); at != std::string::npos; at = header.find('<', at + 1)) {
        const std::size_t end = header.find('>', at);
        if (end == std::string::npos) throw Malformed("unterminated tag");
        const std::string tag = header.substr(at, end - at);
        // The name ends at a space, newline or slash, or at the tag's end. In a closing tag such
        // as "</Points" the slash comes right after '<', so the name is empty and no branch below
        // takes it.
        const std::string name = tag.substr(1, tag.find_first_of(" \n/", 1) - 1);
        if (name == "VTKFile") {
            // A missing attribute is an empty optional, which compares unequal to any string, so
            // absent and wrong values fail alike.
            if (attribute(tag, "type") != "UnstructuredGrid") throw Malformed("is not a VTKFile of type UnstructuredGrid");
            if (attribute(tag, "header_type") != "UInt64") throw Malformed("header_type is not UInt64");
            const std::optional<std::string> order = attribute(tag, "byte_order");
            if (order != "LittleEndian" && order != "BigEndian") throw Malformed("byte_order is neither LittleEndian nor BigEndian");
            // Swap when the file's byte order differs from the machine's. A BigEndian file on a
            // little-endian machine gives false != true, so its values are reversed; a
            // LittleEndian one gives true != true and is read as it is.
            swap = (*order == "LittleEndian") != (std::endian::native == std::endian::little);
        } else if (name == "Piece") {
            // Summary has room for a single pair of counts, and all arrays are measured against
            // it, so a second Piece can't be taken in.
            if (piece) throw Malformed("more than one Piece");
            piece = true;
            summary.points = xmlCount(tag, "NumberOfPoints", "Piece");
            summary.cells = xmlCount(tag, "NumberOfCells", "Piece");
        } else if (name == "Points" || name == "Cells" || name == "PointData" || name == "CellData") {
            // Remembered for the DataArray tags that follow. Closing tags don't reset it; the next
            // section tag replaces it.
            section = name;
        } else if (name == "DataArray") {
            XmlArray array;
            array.section = section;
            array.name = attribute(tag, "Name").value_or("");
            const std::string what = section + " " + (array.name.empty() ? "array" : array.name);
            array.type = attribute(tag, "type").value_or("");
            xmlType(array.type);  // refuses an unknown type here, before any block is read
            if (attribute(tag, "NumberOfComponents")) array.components = xmlCount(tag, "NumberOfComponents", what);
            if (attribute(tag, "format") != "appended") throw Malformed(what + ": not appended data");
            array.offset = xmlCount(tag, "offset", what);
            arrays.push_back(array);
        }
    }
    if (!piece) throw Malformed("Piece missing");
    if (appended == std::string::npos) throw Malformed("AppendedData missing");
    const std::string appendedTag = text.substr(appended, text.find('>', appended) - appended);
    if (attribute(appendedTag, "encoding") != "raw") throw Malformed("AppendedData encoding is not raw");
    // In raw appended data an underscore marks the start, and offsets count from the byte after
    // it. The search begins at the tag's closing '>', so underscores inside the tag don't count.
    const std::size_t underscore = text.find('_', appended + appendedTag.size());
    if (underscore == std::string::npos) throw Malformed("AppendedData has no data");
    const std::size_t base = underscore + 1;

    std::map<std::string, std::vector<double>> cellArrays;  // connectivity, offsets, types
    bool points = false;
    for (const XmlArray& array : arrays) {
        const std::string what = array.section + " " + (array.name.empty() ? "array" : array.name);
        const Number number = xmlType(array.type);
        const std::size_t size = sizeOf(number);
        // The offset is compared first so that the subtraction after it can't wrap around. The 8
        // bytes are the UInt64 header in front of each block, which holds the block's length in
        // bytes.
        if (array.offset > text.size() - base || text.size() - base - array.offset < 8)
            throw Malformed(what + ": block lies outside the file");
        const std::uint64_t bytes = std::uint64_t(decode(text.data() + base + array.offset, Number::U64, swap));
        // The values begin behind the header. Three Float64 values at offset 0 have a header of
        // 24, lie at bytes 8 to 31 after the underscore, and let the next block start at offset
        // 32.
        const std::size_t first = base + std::size_t(array.offset) + 8;
        if (bytes > text.size() - first) throw Malformed(what + ": file ends before all values");
        if (bytes % size != 0) throw Malformed(what + ": block size is not a whole number of values");
        const std::uint64_t count = bytes / size;
        // Starts out equal to the count, so an array that no case below covers passes this test.
        // That is the case for connectivity, whose length follows from the offsets and is checked
        // at the end.
        std::uint64_t expected = count;
        if (array.section == "Points") {
            expected = 3 * summary.points;
            points = true;
        } else if (array.section == "PointData") expected = array.components * summary.points;
        else if (array.section == "CellData") expected = array.components * summary.cells;
        else if (array.section == "Cells" && array.name != "connectivity") expected = summary.cells;
        if (count != expected)
            throw Malformed(what + ": holds " + std::to_string(count) + " values, expected " + std::to_string(expected));
        std::vector<double> values(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) values[i] = decode(text.data() + first + i * size, number, swap);
        requireFinite(values, what);
        // Only the Cells arrays are needed after this loop. offsets and types have passed the
        // count test with one value per cell, so the last loop can index both by cell.
        if (array.section == "Cells") cellArrays[array.name] = std::move(values);
        if (array.section == "PointData" || array.section == "CellData")
            summary.attributes.push_back((array.section == "CellData" ? "cell:" : "point:") + array.name);
    }
    if (!points) throw Malformed("Points missing");
    for (const char* name : {"connectivity", "offsets", "types"})
        if (!cellArrays.count(name)) throw Malformed(std::string("Cells ") + name + " missing");
    const std::vector<double>& connectivity = cellArrays["connectivity"];
    const std::vector<double>& offsets = cellArrays["offsets"];
    const std::vector<double>& types = cellArrays["types"];
    // Where the current cell's nodes start in connectivity. An offset marks the end of a cell, so
    // each one becomes the start of the next: a tetra and a triangle have offsets 4 and 7, with
    // steps of 4 and 3.
    double begin = 0.0;
    for (std::uint64_t c = 0; c < summary.cells; ++c) {
        // The second half keeps the loop below from reading past the end of connectivity.
        if (offsets[c] - begin != nodesOfCellType(int(types[c])) || offsets[c] > double(connectivity.size()))
            throw Malformed("Cells: cell " + std::to_string(c) + " has offsets that do not fit its type");
        for (double k = begin; k < offsets[c]; ++k)
            if (connectivity[std::size_t(k)] < 0 || connectivity[std::size_t(k)] >= double(summary.points))
                throw Malformed("Cells: cell " + std::to_string(c) + " names a point that does not exist");
        begin = offsets[c];
    }
    // The last offset has to be the full length. With no cells, begin is still 0 and connectivity
    // must be empty.
    if (begin != double(connectivity.size())) throw Malformed("Cells: connectivity holds more than the cells use");
    return summary;
}

// ---- Collections -------------------------------------------------------------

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

    // Holds normalized paths, so a file named twice is stored once, while dataSets counts every
    // entry.
    std::set<std::filesystem::path> named;
    std::size_t dataSets = 0;
    for (std::size_t at = text.find("<DataSet"); at != std::string::npos; at = text.find("<DataSet", at + 1)) {
        const std::string tag = text.substr(at, text.find('>', at) - at);
        const std::optional<std::string> name = attribute(tag, "file");
        if (!name) throw Malformed("data set " + std::to_string(dataSets) + " names no file");
        if (!attribute(tag, "timestep")) throw Malformed("data set " + std::to_string(dataSets) + " has no timestep");
        // Names are resolved against the collection's own directory, so the result does not depend
        // on where the program is started.
        const std::filesystem::path path = file.parent_path() / *name;
        if (!std::filesystem::exists(path)) throw Malformed("names " + *name + ", which does not exist");
        named.insert(std::filesystem::weakly_canonical(path));
        ++dataSets;
    }
    // Both sides go through weakly_canonical, so "out/a.vtu" and "./out/../out/a.vtu" compare as
    // equal. Legacy files in the list are passed over.
    for (const auto& vtu : checked)
        if (vtu.extension() == ".vtu" && !named.count(std::filesystem::weakly_canonical(vtu)))
            throw Malformed("does not name " + vtu.filename().string());
    return dataSets;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    // Negative means that no number was asked for.
    long expected = -1;
    std::optional<std::filesystem::path> collection;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--expect-files" && i + 1 < argc) {
            expected = std::stol(argv[++i]);
        } else if (argument == "--collection" && i + 1 < argc) {
            collection = argv[++i];
        } else if (std::filesystem::is_directory(argument)) {
            // Looks at the directory's own entries and does not go down into subdirectories. Other
            // extensions are skipped here, whereas a file named directly on the command line is
            // checked whatever its extension.
            for (const auto& entry : std::filesystem::directory_iterator(argument))
                if (entry.path().extension() == ".vtk" || entry.path().extension() == ".vtu") files.push_back(entry.path());
        } else {
            files.emplace_back(argument);
        }
    }
    // An empty list is a usage error only when no number was given. With --expect-files the run
    // goes on, so that an empty output directory is reported as a wrong number of files, and 0 can
    // be asked for.
    if (files.empty() && expected < 0) {
        std::cerr << "usage: geomutil-vtk-check [--expect-files N] [--collection FILE.pvd] PATH...\n";
        return 2;
    }
    // Directory iteration has no fixed order; sorting makes the report the same from run to run.
    std::sort(files.begin(), files.end());

    int failures = 0;
    for (const auto& file : files) {
        try {
            // Only .vtu goes to the XML check; any other extension is read as a legacy file.
            const Summary s = file.extension() == ".vtu" ? checkXmlFile(file) : checkFile(file);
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
    // Counts every file found, including those that failed, so a broken file is not reported as a
    // missing one as well.
    if (expected >= 0 && long(files.size()) != expected) {
        std::cout << "FAIL  expected " << expected << " files, found " << files.size() << '\n';
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
