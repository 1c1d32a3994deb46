"""The installed module: imported from PREFIX/lib through PYTHONPATH, it
finds the installed libraries beside it and computes a variant.

    installed_module.py PREFIX_LIBDIR SHARED_LIBRARY|STATIC_LIBRARY

With static libraries the module holds them itself.
"""
import os
import sys

import numpy as np

import geomutil

libdir = os.path.realpath(sys.argv[1])
if os.path.dirname(os.path.realpath(geomutil.__file__)) != libdir:
    sys.exit(f"geomutil came from {geomutil.__file__}, not from {libdir}")
with open(f"/proc/{os.getpid()}/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libGeomUtil" in line}
if sys.argv[2] == "SHARED_LIBRARY" and not loaded or any(os.path.dirname(os.path.realpath(p)) != libdir for p in loaded):
    sys.exit(f"the libraries loaded are {sorted(loaded)}, not those in {libdir}")

db = geomutil.Database()
db.make_dir_and_parents("/cells")
db.put("/cells/size", 2, kind="size")
db.put("/cells/centroid", np.array([[1.0, 0.0, 0.0], [0.0, 2.0, 0.0]]))
db.put("/face-zones", [])
db.put("/cells/solver-node-zone", "/cells")
geomutil.reference_frame_db().update_or_add_item("rotor", geomutil.rotation_matrix([0, 0, 1], -np.pi / 2), [0, 0, 0])
geomutil.set_cell_zone_transformation_recipes("/cells", {"rotor": []})
variant = geomutil.computed_array("/cells", "centroid-frame-rotor", 2)
np.testing.assert_allclose(variant, [[0.0, -1.0, 0.0], [2.0, 0.0, 0.0]], atol=1e-15)
print("installed module", geomutil.__version__, "from", geomutil.__file__)
