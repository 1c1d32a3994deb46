// libFuzzer target: the frame registry against a simple model of it.
//
// The input is a program of registry operations on names of any bytes:
// frames set, updated from nested rows of any shape, defaulted and removed;
// aliases set (chains and cycles included), removed and cleared; lookups
// through aliases and frame-to-frame transforms; motions set and removed;
// copies and moves. The model is two ordered maps with the registry's
// documented rules, the motions of its items and the revisions last seen;
// after every operation the registry's answers must be the model's, and
// every change of a transform or motion must have drawn a new revision.
#include <GeomUtil/ReferenceFrameDB.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using geomutil::ReferenceFrameDB;
using Frame = geomutil::Transform<double>;

// Aborting rather than throwing means no catch block in the operation switch can swallow a
// failure, and libFuzzer keeps the input that caused it. The message goes through stdio, so it
// still appears while the target has std::cerr redirected.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "registry fuzz: %s\n", what.c_str());
    std::abort();
}

// Frames are compared by this text. hexfloat is set on the stream before Print, because the
// default format rounds doubles to six digits and could make two different frames look alike.
std::string text(const Frame& t) {
    std::ostringstream os;
    os << std::hexfloat;
    t.Print(os, "");
    return os.str();
}

using Motion = geomutil::FrameMotion<double>;

// An empty optional prints as "none;", so an unset velocity and a zero one give different texts.
// Comparing text also tells -0.0 from 0.0, which == would treat as equal.
std::string text(const Motion& m) {
    std::ostringstream os;
    os << std::hexfloat;
    for (const Vector<double, 3>* v : {&m.angularVelocity, &m.centre}) os << (*v)[0] << ' ' << (*v)[1] << ' ' << (*v)[2] << ';';
    for (const std::optional<Vector<double, 3>>* v : {&m.translationalVelocity, &m.angularAcceleration})
        if (*v) os << (**v)[0] << ' ' << (**v)[1] << ' ' << (**v)[2] << ';';
        else os << "none;";
    return os.str();
}

// The keys of the last three maps are names in items. Every item also needs an entry in
// poseRevisions, since compare() reads it with at(); code that adds an item must therefore call
// posed() afterwards.
struct Model {
    std::map<std::string, Frame> items;
    std::map<std::string, std::string> aliases;
    std::map<std::string, Motion> motions;               // of items only
    std::map<std::string, std::uint64_t> poseRevisions;  // last seen, of items only
    std::map<std::string, std::uint64_t> motionRevisions;

    // The constructor has no registry to ask, so the first revision of the identity frame is left
    // for the caller to fill in.
    Model() { initialize(); }

    // The identity frame, built as the registry documents it.
    void initialize() {
        const SquareTensor<double, 3> identity(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
        // insert_or_assign restores the frame whether it was overwritten or removed, and leaves
        // the other frames, the aliases and the motions alone.
        items.insert_or_assign("GlobalReferenceFrame", Frame(identity, Vector<double, 3>()));
    }

    // The frame `name` resolves to: aliases followed to the end of their
    // chain; nothing for a loop or a name that is no frame.
    std::optional<Frame> item(const std::string& name) const {
        std::set<std::string> seen;
        std::string current = name;
        // Aliases are tried before items, so an alias hides an item of the same name. An alias a
        // -> a is a loop even where a frame a exists.
        while (aliases.count(current)) {
            // With a -> b and b -> a, looking up a records a, then b, then meets a again; the
            // failed insert ends a walk that would otherwise run forever.
            if (!seen.insert(current).second) return std::nullopt;
            current = aliases.at(current);
        }
        const auto it = items.find(current);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
};

// A short pool makes operations meet on the same names often. It includes the empty name, a byte
// that is not valid UTF-8, a name with an embedded NUL and a pair that differs in case.
const char* const names[] = {"", "a", "b", "c", "GlobalReferenceFrame", "\xff", "a\0b", "A"};

std::string name(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(10);
    const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1);
    // Entry 6 needs its length spelled out: converted from a C string it would stop at the NUL and
    // become "a".
    return i == 6 ? std::string("a\0b", 3) : std::string(names[i]);
}

double number(FuzzedDataProvider& in) {
    // Drawing from -2 to 2 half of the time gives many zeros and repeated values, which doubles
    // taken from the whole finite range would rarely produce.
    return in.ConsumeBool() ? in.ConsumeFloatingPoint<double>() : double(in.ConsumeIntegralInRange<int>(-2, 2));
}

std::vector<double> row(FuzzedDataProvider& in) {
    // Lengths 0 to 2 are too short for a row of three, 3 fits, and 4 and 5 carry surplus values.
    std::vector<double> r(in.ConsumeIntegralInRange<std::size_t>(0, 5));
    for (double& x : r) x = number(in);
    return r;
}

// What a lookup gives, as text, or the text of its out_of_range.
template <class F>
std::string outcome(F&& f) {
    // An answer and a refusal both become one string, so callers compare them with a single !=.
    // Exceptions of other types are not caught here and end the run.
    try {
        return text(f());
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
}

// This is the prefix written by outcome() followed by the text of the exception, so a lookup must
// refuse with this wording and not just this type. The prefix must stay in step with outcome().
const std::string missing = "out_of_range: invalid map<K, T> key";

// The transform of `n` has just changed: it must have a new revision.
void posed(const ReferenceFrameDB<double>& db, Model& m, const std::string& n) {
    const std::uint64_t r = db.poseRevision(n);
    const auto old = m.poseRevisions.find(n);
    // Zero is the answer for a name that is no frame, so a live frame may not have it. Setting a
    // frame to the values it already holds counts as a change too. After a removal there is no old
    // entry, and any nonzero revision will do.
    if (r == 0 || (old != m.poseRevisions.end() && old->second == r)) fail("a changed transform kept its revision");
    m.poseRevisions[n] = r;
}

// Aliases stay when their frame goes: they resolve to nothing until a frame of that name is set
// again. For an unknown name the erases do nothing, and the registry must likewise change nothing.
void removed(Model& m, const std::string& n) {
    m.items.erase(n);
    m.motions.erase(n);
    m.poseRevisions.erase(n);
    m.motionRevisions.erase(n);
}

void compare(const ReferenceFrameDB<double>& db, const Model& m, const char* after) {
    for (const auto& [k, frame] : m.items) {
        const auto motion = m.motions.find(k);
        const bool moving = motion != m.motions.end();
        // Motions and revisions are asked for by the item's own name, even where an alias of that
        // name exists; unlike the getItem check below, this loop skips nothing.
        if (db.hasMotion(k) != moving) fail(std::string("after ") + after + ": hasMotion differs");
        // A frame without a motion must answer with a default Motion rather than refuse.
        if (text(db.getMotion(k)) != text(moving ? motion->second : Motion{}))
            fail(std::string("after ") + after + ": motion differs");
        // posed() stored the revision at the last change, so a difference here means that an
        // operation on something else disturbed this frame.
        if (db.poseRevision(k) != m.poseRevisions.at(k)) fail(std::string("after ") + after + ": pose revision moved");
        if (db.motionRevision(k) != (moving ? m.motionRevisions.at(k) : 0))
            fail(std::string("after ") + after + ": motion revision differs");
    }
    // These queries must not follow aliases: with b -> a and no frame b, b still has revision 0.
    // As a C string, entry 6 is read as "a" here.
    for (const char* n : names)
        if (!m.items.count(n) && (db.poseRevision(n) != 0 || db.motionRevision(n) != 0 || db.hasMotion(n)))
            fail(std::string("after ") + after + ": a name that is no frame has a revision or motion");
    // The map iterates in ascending string order, so keys() must give that order too, and must
    // list frames without aliases.
    std::vector<std::string> keys;
    for (const auto& [k, v] : m.items) keys.push_back(k);
    if (db.keys() != keys) fail(std::string("after ") + after + ": keys differ");
    for (const auto& entry : m.items) {
        const std::string& k = entry.first;
        if (m.aliases.count(k)) continue;  // an alias wins over an item of the same name
        if (outcome([&] { return db.getItem(k); }) != text(entry.second))
            fail(std::string("after ") + after + ": item differs");
    }
    for (const auto& entry : m.aliases) {
        const std::string& alias = entry.first;
        const std::optional<Frame> want = m.item(alias);
        // Chains that loop and chains that end at no frame must give the same refusal, for which
        // the model returns nullopt.
        if (outcome([&] { return db.getItem(alias); }) != (want ? text(*want) : missing))
            fail(std::string("after ") + after + ": alias lookup differs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Unknown names write one diagnostic line each; keep them off the run's output.
    std::ostringstream quiet;
    // The old buffer is kept because quiet is local while std::cerr outlives this call; it has to
    // be put back before returning.
    std::streambuf* const err = std::cerr.rdbuf(quiet.rdbuf());
    FuzzedDataProvider in(data, size);
    ReferenceFrameDB<double> db;
    Model m;
    // Both sides start with the identity frame, but its first revision cannot be predicted, so it
    // is taken from the registry. Without this entry the at() in compare() would throw after the
    // first step.
    m.poseRevisions["GlobalReferenceFrame"] = db.poseRevision("GlobalReferenceFrame");
    // A drained provider returns the lowest value of each range, so going on would just repeat
    // case 0. The cap of 64 bounds the time spent on one input.
    for (int steps = 0; in.remaining_bytes() > 0 && steps < 64; ++steps) {
        const char* op = "?";
        switch (in.ConsumeIntegralInRange<int>(0, 13)) {
        case 0: {
            op = "updateOrAddItem(rows)";
            const std::string n = name(in);
            std::vector<std::vector<double>> rotation(in.ConsumeIntegralInRange<std::size_t>(0, 4));
            for (auto& r : rotation) r = row(in);
            const std::vector<double> origin = row(in);
            // Extra rows and columns are allowed: four rows of five with an origin of three pass,
            // and three rows whose last has two values do not. The row count is tested first
            // because the loop indexes rows 0 to 2.
            bool shaped = rotation.size() >= 3 && origin.size() >= 3;
            for (std::size_t i = 0; shaped && i < 3; ++i) shaped = rotation[i].size() >= 3;
            try {
                db.updateOrAddItem(n, rotation, origin);
                if (!shaped) fail("short rows accepted");
                SquareTensor<double, 3> r;
                for (std::size_t i = 0; i < 3; ++i)
                    for (std::size_t j = 0; j < 3; ++j) r(i, j) = rotation[i][j];
                m.items.insert_or_assign(n, Frame(r, Vector<double, 3>(origin[0], origin[1], origin[2])));
                posed(db, m, n);
            } catch (const std::invalid_argument&) {
                // The model is left unchanged on a refusal, so the compare() after the switch also
                // checks that a refused update kept the old frame.
                if (shaped) fail("well-shaped rows refused");
            }
            break;
        }
        case 1: {
            op = "updateOrAddItem";
            const std::string n = name(in);
            SquareTensor<double, 3> r;
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) r(i, j) = number(in);
            // C++ does not fix the order in which these three arguments are drawn. That does no
            // harm, because o is built once and given to both sides.
            const Vector<double, 3> o(number(in), number(in), number(in));
            db.updateOrAddItem(n, r, o);
            m.items.insert_or_assign(n, Frame(r, o));
            posed(db, m, n);
            break;
        }
        case 2: {
            op = "addDefaultItem";
            const std::string n = name(in);
            db.addDefaultItem(n);
            m.items.insert_or_assign(n, Frame());  // all zero, not the identity
            posed(db, m, n);
            break;
        }
        case 3: {
            op = "removeItem";
            const std::string n = name(in);
            db.removeItem(n);
            // GlobalReferenceFrame has no exemption: it can be removed like any other frame, and
            // stays away until it is set again or Initialize runs.
            removed(m, n);
            break;
        }
        case 4: {
            op = "setAlias";
            // The target need not exist and may equal the alias itself, which is how dangling
            // names and loops arise.
            const std::string a = name(in), s = name(in);
            db.setAlias(a, s);
            m.aliases.insert_or_assign(a, s);
            break;
        }
        case 5: {
            op = "removeAlias";
            const std::string a = name(in);
            db.removeAlias(a);
            m.aliases.erase(a);
            break;
        }
        case 6:
            op = "clearAliases";
            // Clearing happens on one draw in four, which gives chains time to grow.
            if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
                db.clearAliases();
                m.aliases.clear();
            }
            break;
        case 7: {
            op = "getVectorTransform";
            const std::string a = name(in), b = name(in);
            const bool position = in.ConsumeBool();
            const std::string got = outcome([&] { return db.getVectorTransform(a, b, position); });
            const bool known = m.items.count(a) && m.items.count(b);  // items only, no aliases
            if (!known && got != missing) fail("getVectorTransform of an unknown frame answered");
            // The value is checked just for position == false. With position set, known frames
            // merely have to give an answer.
            if (known && !position && got != text(m.items.at(a) - m.items.at(b)))
                fail("getVectorTransform differs from a - b");
            if (known && got == missing) fail("getVectorTransform refused known frames");
            break;
        }
        case 8: {
            op = "transformVariable";
            const std::string a = name(in), b = name(in);
            const Vector<double, 3> v(number(in), number(in), number(in));
            try {
                const Vector<double, 3> w = db.transformVariable(v, a, b);
                // With equal names the vector must come back bit for bit, even when no such frame
                // exists. With different names the test checks whether the call answers or
                // refuses, not the resulting value.
                if (a == b && !(std::memcmp(&w, &v, sizeof v) == 0)) fail("transformVariable(a, a) changed v");
                if (a != b && !(m.items.count(a) && m.items.count(b))) fail("transformVariable of an unknown frame");
            } catch (const std::out_of_range&) {
                if (a == b || (m.items.count(a) && m.items.count(b))) fail("transformVariable refused known frames");
            }
            break;
        }
        case 9: {
            op = "copy";
            ReferenceFrameDB<double> copy(db);
            compare(copy, m, "copy construction");
            // Assigning the copy back puts copy assignment under the same check, through the
            // compare() after the switch.
            db = copy;
            break;
        }
        case 10: {
            op = "move";
            ReferenceFrameDB<double> moved(std::move(db));
            compare(moved, m, "move construction");
            // A moved-from registry must lose even the identity frame. Its contents return by move
            // assignment below, before the common compare() needs them.
            if (!db.keys().empty()) fail("moved-from registry kept frames");
            for (const char* n : names)
                if (db.poseRevision(n) != 0 || db.hasMotion(n)) fail("moved-from registry kept revisions or motions");
            db = std::move(moved);
            break;
        }
        case 11: {
            op = "setMotion";
            const std::string n = name(in);
            Motion motion;
            motion.angularVelocity = Vector<double, 3>(number(in), number(in), number(in));
            motion.centre = Vector<double, 3>(number(in), number(in), number(in));
            if (in.ConsumeBool()) motion.translationalVelocity = Vector<double, 3>(number(in), 0.0, number(in));
            if (in.ConsumeBool()) motion.angularAcceleration = Vector<double, 3>(0.0, number(in), 0.0);
            try {
                db.setMotion(n, motion);
                if (!m.items.count(n)) fail("setMotion of a name that is no frame accepted");
                const std::uint64_t r = db.motionRevision(n);
                const auto old = m.motionRevisions.find(n);
                // This is the rule of posed() applied to motions: setting an equal motion again
                // must also draw a new revision.
                if (r == 0 || (old != m.motionRevisions.end() && old->second == r)) fail("a changed motion kept its revision");
                m.motions.insert_or_assign(n, motion);
                m.motionRevisions[n] = r;
            } catch (const std::out_of_range& e) {
                if (m.items.count(n)) fail("setMotion of a frame refused");
                // what() is a C string: a name with a NUL byte ends the text there.
                const std::string want = "ReferenceFrameDB::setMotion: frame \"" + n + "\" is not registered";
                // For the name a, NUL, b both texts end right after frame "a, since each side is
                // read as a C string.
                if (std::string(e.what()) != want.c_str())
                    fail("setMotion's refusal text differs");
            }
            break;
        }
        case 12: {
            op = "removeMotion";
            const std::string n = name(in);
            db.removeMotion(n);
            m.motions.erase(n);
            // With the entry gone, compare() expects motion revision 0, while the pose revision
            // must stay as it was.
            m.motionRevisions.erase(n);
            break;
        }
        default:
            op = "Initialize";
            db.Initialize();
            m.initialize();
            // Initialize must draw a new revision even when the identity frame was already in
            // place. Other frames, aliases and any motion of this frame have to survive it.
            posed(db, m, "GlobalReferenceFrame");
            break;
        }
        compare(db, m, op);
    }
    std::cerr.rdbuf(err);
    return 0;
}
