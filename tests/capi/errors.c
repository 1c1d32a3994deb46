/* Every error kind a C host can meet gives its own status, and the calling
   thread's last error is the library's text: the database's texts with the
   stack trace after them (checked up to it), the registry's and the
   boundary's own texts whole. A failure leaves the next call working. */
#include <GeomUtil/geomutil_c.h>

#include <stdio.h>
#include <string.h>

/* Both are the pose that setUp registers for frame "f" and that main registers again unchanged to
   get a call that succeeds. */
static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
static const double zero[3] = {0, 0, 0};

static gu_status missingItem(void) {
    char text[8];
    return gu_get_string("/e/missing", text, sizeof text, NULL);
}
static gu_status missingDirectory(void) {
    int value;
    return gu_get_int("/nowhere/count", &value);
}
/* setUp stores /e/text as a string, so the path exists and only the type asked for is at odds with
   it. */
static gu_status wrongType(void) {
    int value;
    return gu_get_int("/e/text", &value);
}
/* setUp creates /e/ring with 3 elements. Asking for 5 under the same path must fail, and the error
   gives both lengths. */
static gu_status otherLength(void) {
    gu_array* array = NULL;
    double* data = NULL;
    return gu_array_get("/e/ring", 5, &array, &data);
}
static gu_status noRecipe(void) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0;
    return gu_computed_array("/e", "nothing", 1, 0, &array, &data, &count);
}
/* The texts given by length, each inside a longer one: the error names
   only what the lengths cover. */
static gu_status noRecipeByLength(void) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0;
    /* Length 2 cuts "/e/faces" to "/e" and length 7 cuts "nothing-at-all" to "nothing", so the
       expected text is the same as noRecipe's. A library that read on to the terminating null
       would name /e/faces/nothing-at-all instead. */
    return gu_computed_array_n("/e/faces", 2, "nothing-at-all", 7, 1, 0, &array, &data, &count);
}
static gu_status touchMissing(void) { return gu_touch("/e/none"); }
static gu_status frameMissing(void) {
    double p[3] = {1, 2, 3};
    /* One point is mapped in place, p being both input and output. The frame name is looked up
       directly here, which gives GU_OUT_OF_RANGE. */
    return gu_map_positions("nowhere", "GlobalReferenceFrame", p, p, 1);
}
/* setUp declares recipes for the frame "ghost" but never registers it, so the recipe is found and
   fails only when it is computed. The text equals frameMissing's; the status is what tells the two
   apart. */
static gu_status variantOfMissingFrame(void) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0;
    return gu_computed_array("/e/faces", "centroid-frame-ghost", 3, 0, &array, &data, &count);
}
/* setUp declares velocity-frame-f from velocity and velocity from velocity-frame-f, so computing
   either one needs the other. The count of 3 matches the stored arrays, which leaves the loop as
   the reason for failure. */
static gu_status cycle(void) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0;
    return gu_computed_array("/e/faces", "velocity-frame-f", 3, 0, &array, &data, &count);
}
static gu_status nullPath(void) { return gu_make_dir(NULL); }
static gu_status nullNameByLength(void) {
    gu_array* array = NULL;
    const double* data = NULL;
    uint64_t count = 0;
    /* A null name is refused even with length 0; it is not taken as an empty text. */
    return gu_computed_complex_array_n("/e", 2, NULL, 0, 1, 0, &array, &data, &count);
}
static gu_status nullFrame(void) {
    /* The list itself is valid and its single entry is null, so the error has to give the entry's
       index, 0. */
    const char* const frames[] = {NULL};
    return gu_set_face_zone_recipes("/e/faces", frames, NULL, 1, NULL, NULL, 0);
}

struct Case {
    const char* name;
    gu_status (*call)(void);
    gu_status status;
    const char* text;
    int whole; /* 1: the text is all of it; 0: the stack trace follows */
};

static const struct Case cases[] = {
    {"missing item", missingItem, GU_NOT_FOUND, "Exception: NotFound: find: /e/missing at /", 0},
    {"missing directory", missingDirectory, GU_NOT_FOUND,
     "Exception: NotFound: directory, find<int>: /nowhere/count at /", 0},
    {"wrong type", wrongType, GU_WRONG_TYPE, "Exception: WrongType: find<int>: /e/text, found: string at /", 0},
    {"other length", otherLength, GU_LENGTH_ERROR, "Exception:  LengthError: get: /e/ring Expected: 5 Found: 3", 0},
    {"no recipe", noRecipe, GU_NOT_FOUND, "Exception: NotFound: recipe function not found: /e/nothing at ", 0},
    {"no recipe, texts by length", noRecipeByLength, GU_NOT_FOUND,
     "Exception: NotFound: recipe function not found: /e/nothing at ", 0},
    {"touch missing", touchMissing, GU_NOT_FOUND, "Exception: NotFound: touch: /e/none at /", 0},
    {"frame missing", frameMissing, GU_OUT_OF_RANGE, "invalid map<K, T> key", 1},
    {"variant of a missing frame", variantOfMissingFrame, GU_FRAME_NOT_REGISTERED, "invalid map<K, T> key", 1},
    {"variant computed from itself", cycle, GU_RECURSIVE_DEPENDENCY,
     "RecursiveDependency: Access of invalid array /e/faces/velocity-frame-f", 1},
    {"null path", nullPath, GU_INVALID_ARGUMENT, "gu_make_dir: path is null", 1},
    {"null name by length", nullNameByLength, GU_INVALID_ARGUMENT, "gu_computed_complex_array_n: name is null", 1},
    {"null frame", nullFrame, GU_INVALID_ARGUMENT, "gu_set_face_zone_recipes: frame 0 is null", 1},
};

/* Builds what the cases rely on and returns nonzero at the first failure. The || chain stops
   there, so gu_last_error still holds that failure's text when main prints it. */
static int setUp(void) {
    const char* const to[] = {"f", "ghost"};
    /* The lists run in parallel: "f" gets velocity, while "ghost" gets no variables. Its centroid
       variant is the one that variantOfMissingFrame reads. */
    const char* const toVariables[] = {"velocity", NULL};
    const char* const from[] = {"f"};
    const char* const fromVariables[] = {"velocity"};
    const char* const arrays[] = {"/e/ring", "/e/faces/centroid", "/e/faces/velocity"};
    gu_array* array = NULL;
    double* data = NULL;
    size_t i;
    if (gu_make_dir("/e/faces") || gu_set_string("/e/text", "t") || gu_frame_set("f", identity, zero) ||
        gu_catalogue("/e/faces", "velocity", "Vector", "Real", "Velocity"))
        return 1;
    /* The values are never written, because the cases depend only on the paths and the length 3.
       Releasing the handle leaves the array in the database, where otherLength finds it again. */
    for (i = 0; i < 3; ++i) {
        if (gu_array_get(arrays[i], 3, &array, &data)) return 1;
        gu_array_release(array);
    }
    /* velocity's variant from velocity, and velocity from its variant. */
    return gu_set_face_zone_recipes("/e/faces", to, toVariables, 2, from, fromVariables, 1) != GU_OK;
}

int main(void) {
    int failures = 0;
    size_t i;
    if (setUp()) {
        fprintf(stderr, "set-up failed: %s\n", gu_last_error());
        return 1;
    }
    for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const struct Case* c = &cases[i];
        const gu_status status = c->call();
        /* The text is taken straight after the call, since a later failure would replace it. */
        const char* text = gu_last_error();
        /* A whole text must match to its end. Otherwise only the first strlen(c->text) characters
           count, because the stack trace after them varies. */
        const int textOk = c->whole ? strcmp(text, c->text) == 0 : strncmp(text, c->text, strlen(c->text)) == 0;
        if (status != c->status || !textOk) {
            fprintf(stderr, "%s: %s \"%s\", expected %s \"%s\"%s\n", c->name, gu_status_name(status), text,
                    gu_status_name(c->status), c->text, c->whole ? "" : " and a stack trace");
            ++failures;
        }
    }
    /* The advice names the frame and the variant; other failures have none. */
    variantOfMissingFrame();
    /* The variant is requested again just before this, because the loop ended on a different
       failure and the advice belongs to the latest one. */
    if (!strstr(gu_last_error_advice(), "ghost") || !strstr(gu_last_error_advice(), "centroid-frame-ghost")) {
        fprintf(stderr, "advice names neither the frame nor the variant: \"%s\"\n", gu_last_error_advice());
        ++failures;
    }
    /* Running this after a failure that had advice shows that the old advice is cleared. It also
       leaves the "find:" text that the next check expects, so the order of these two checks
       matters. */
    missingItem();
    if (strcmp(gu_last_error_advice(), "") != 0) {
        fprintf(stderr, "advice after a missing item: \"%s\"\n", gu_last_error_advice());
        ++failures;
    }
    /* A success keeps the last failure's text. */
    if (gu_frame_set("f", identity, zero) != GU_OK || strncmp(gu_last_error(), "Exception: NotFound: find:", 26) != 0) {
        fprintf(stderr, "a success changed the last error to \"%s\"\n", gu_last_error());
        ++failures;
    }
    /* 99 stands for a number outside the known statuses, which must still yield a printable name. */
    if (strcmp(gu_status_name(99), "GU_UNKNOWN") != 0 || strcmp(gu_status_name(GU_NO_MEMORY), "GU_NO_MEMORY") != 0) {
        fprintf(stderr, "status names wrong\n");
        ++failures;
    }
    /* Any number of failures becomes exit status 1. */
    return failures != 0;
}
