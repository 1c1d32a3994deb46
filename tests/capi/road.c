/* The whole road of a host (docs/guide.md, section 0) through the C
   interface: the zones' directories, items and arrays, a catalogued
   variable, the rotor frame, the declarations, the reads, the frame moved
   and the reads again. Every array read is printed as the bits of its
   doubles, so that the road through C++ (tests/road/road_reference.cpp)
   and through Fortran (road.f90) can be compared with it byte for byte.
   Built as C11 with warnings as errors, against the installed package and
   in the tree. */
#include <GeomUtil/geomutil_c.h>

#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

static const char* const cells = "/mesh/cells/rotor";
static const char* const nodes = "/mesh/nodes/rotor";
enum { cellCount = 4, nodeCount = 8 };
static const double pi = 3.141592653589793;

/* Stops the road at the first failure, with the library's text. */
static int check(gu_status status, const char* what) {
    if (status == GU_OK) return 0;
    fprintf(stderr, "road: %s: %s: %s\n", what, gu_status_name(status), gu_last_error());
    if (status == GU_FRAME_NOT_REGISTERED) fprintf(stderr, "road: %s\n", gu_last_error_advice());
    return 1;
}

static void join(char* out, size_t size, const char* a, const char* b) { snprintf(out, size, "%s/%s", a, b); }

/* A frame turned by `angle` about z, its origin on the axis. */
static int placeRotor(double angle) {
    const double axis[3] = {0.0, 0.0, 1.0};
    const double origin[3] = {0.0, 0.0, 0.0};
    double rotation[9];
    return check(gu_rotation_matrix(axis, -angle, rotation), "rotation") ||
           check(gu_frame_set("rotor", rotation, origin), "frame");
}

/* An array of n elements in a zone, filled with points on the unit circle. */
static int storeRing(const char* zone, const char* name, uint64_t n) {
    char path[128];
    gu_array* array = NULL;
    double* data = NULL;
    uint64_t i;
    join(path, sizeof path, zone, name);
    if (check(gu_array_get(path, n, &array, &data), path)) return 1;
    for (i = 0; i < n; ++i) {
        const double a = 2.0 * pi * (double)i / (double)n;
        data[3 * i] = cos(a);
        data[3 * i + 1] = sin(a);
        data[3 * i + 2] = 0.0;
    }
    gu_array_release(array);
    return 0;
}

static void printBits(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    printf(" %016" PRIX64, bits);
}

/* Reads a variant and prints every component's bits, one element a line. */
static int printVariant(const char* zone, const char* name, uint64_t n) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0, i;
    int c;
    if (check(gu_computed_array(zone, name, n, 0, &array, &data, &count), name)) return 1;
    for (i = 0; i < count; ++i) {
        printf("%s %" PRIu64, name, i);
        for (c = 0; c < 3; ++c) printBits(data[3 * i + c]);
        printf("\n");
    }
    gu_array_release(array);
    return 0;
}

int main(void) {
    char path[128];
    const char* const nodeZones[] = {nodes};
    const char* const frames[] = {"rotor"};
    const char* const variables[] = {"velocity"};
    gu_strings* declared = NULL;
    size_t i;

    /* 1. The zones: directories first, then items and arrays. */
    if (check(gu_make_dir(cells), "cells") || check(gu_make_dir(nodes), "nodes") ||
        check(gu_set_strings("/face-zones", NULL, 0), "face zones") ||
        check(gu_set_strings("/node-zones", nodeZones, 1), "node zones"))
        return 1;
    join(path, sizeof path, cells, "size");
    if (check(gu_set_size(path, cellCount), path)) return 1;
    join(path, sizeof path, nodes, "size");
    if (check(gu_set_size(path, nodeCount), path)) return 1;
    join(path, sizeof path, cells, "solver-node-zone");
    if (check(gu_set_string(path, nodes), path)) return 1;
    if (storeRing(cells, "centroid", cellCount) || storeRing(nodes, "node-coord", nodeCount) ||
        storeRing(cells, "velocity", cellCount) || storeRing(nodes, "velocity", nodeCount))
        return 1;
    if (check(gu_catalogue(cells, "velocity", "Vector", "Real", "Velocity"), "catalogue") ||
        check(gu_catalogue(nodes, "velocity", "Vector", "Real", "Velocity"), "catalogue"))
        return 1;

    /* 2. The frame. */
    if (placeRotor(pi / 2)) return 1;

    /* 3. Declare; nothing is computed yet. */
    if (check(gu_set_cell_zone_recipes(cells, frames, variables, 1, NULL, NULL, 0), "declare")) return 1;
    join(path, sizeof path, cells, "recipe");
    if (check(gu_list(path, &declared), "list")) return 1;
    for (i = 0; i < gu_strings_count(declared); ++i) printf("declared %s/%s\n", cells, gu_strings_at(declared, i));
    gu_strings_release(declared);

    /* 4. Read: the first read computes the variant. */
    if (printVariant(cells, "centroid-frame-rotor", cellCount) || printVariant(cells, "velocity-frame-rotor", cellCount))
        return 1;

    /* 5. The frame moves: the registry tells the recipes that name it, and
       the next read computes again. */
    if (placeRotor(pi)) return 1;
    if (printVariant(cells, "centroid-frame-rotor", cellCount) || printVariant(cells, "velocity-frame-rotor", cellCount))
        return 1;
    return printVariant(nodes, "node-coord-frame-rotor", nodeCount) || printVariant(nodes, "velocity-frame-rotor", nodeCount);
}
