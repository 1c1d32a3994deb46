"""A rotor-stator passage from Python: build a small annular mesh with numpy,
declare its rotor-frame variants, turn the rotor a few steps and plot the
velocity seen in the rotor's frame.

    PYTHONPATH=build/default/python/module python3 examples/python/rotor_stator.py [OUT.png]

Two rings of cells: the rotor (inner, turning about z) and the stator
(outer, fixed). The flow turns with the rotor inside and flows outwards in
the stator. In the rotor's frame the rotor's cells stay where they were at
angle 0, the stator has turned back by the rotor's angle, and every
velocity is given in the rotor's axes.
"""
import sys

import numpy as np

import geomutil

OUT = sys.argv[1] if len(sys.argv) > 1 else "rotor-frame-velocity.png"
ROWS, PER_ROW = 24, 3          # cells around, cells across each ring
OMEGA, DT, STEPS = 2.0, 0.05, 4  # rad/s, s

# 1. The mesh: cell centroids of two rings, and a velocity in each cell.
def ring(inner, outer, offset=0.0):
    angle = 2 * np.pi * (np.arange(ROWS) + 0.5) / ROWS + offset
    radius = inner + (outer - inner) * (np.arange(PER_ROW) + 0.5) / PER_ROW
    a, r = np.meshgrid(angle, radius, indexing="ij")
    return np.stack([r * np.cos(a), r * np.sin(a), np.zeros_like(r)], axis=-1).reshape(-1, 3)


def swirl(points, omega):
    # Solid-body rotation about z: v = omega x p, plus a uniform axial flow.
    return np.stack([-omega * points[:, 1], omega * points[:, 0], np.full(len(points), 1.0)], axis=-1)


def outflow(points):
    # Radially outwards at unit speed, plus the same axial flow.
    radial = points[:, :2] / np.linalg.norm(points[:, :2], axis=1, keepdims=True)
    return np.column_stack([radial, np.full(len(points), 1.0)])


zones = {"rotor": ring(0.5, 1.0), "stator": ring(1.0, 1.5)}
db = geomutil.Database()
db.put("/face-zones", [])
db.put("/node-zones", [])
for name, centroids in zones.items():
    cells, nodes = f"/mesh/cells/{name}", f"/mesh/nodes/{name}"
    for zone in (cells, nodes):
        db.make_dir_and_parents(zone)
        db.put(zone + "/size", len(centroids), kind="size")
        db.put(zone + "/velocity", swirl(centroids, OMEGA) if name == "rotor" else outflow(centroids))
        geomutil.catalogue(zone, "velocity", quantity_type="Velocity")
    db.put(cells + "/centroid", centroids)
    db.put(nodes + "/node-coord", centroids)  # one node per cell is enough here
    db.put(cells + "/solver-node-zone", nodes)

# 2. The rotor's frame from its pose: its axes are the global ones turned by
#    the rotor's angle about z, its origin is on the axis.
def place_rotor(angle):
    pose = geomutil.rotation_matrix([0.0, 0.0, 1.0], angle)
    geomutil.reference_frame_db().set_item("rotor", geomutil.frame_from_pose(pose, [0.0, 0.0, 0.0]))


place_rotor(0.0)

# 3. Declare the variants of both cell zones in the rotor's frame.
for name in zones:
    geomutil.set_cell_zone_transformation_recipes(f"/mesh/cells/{name}", {"rotor": ["velocity"]})

# 4. Turn the rotor: move its cells through the writable views of the host's
#    arrays and renew their stamps, then move the frame (the registry itself
#    marks the variants computed with it as out of date).
rotor_centroids = db.get("/mesh/cells/rotor/centroid")  # a view: writes go to the store
rotor_velocity = db.get("/mesh/cells/rotor/velocity")
for step in range(1, STEPS + 1):
    angle = OMEGA * DT * step
    rotor_centroids[:] = ring(0.5, 1.0, offset=angle)
    rotor_velocity[:] = swirl(rotor_centroids, OMEGA)
    for moved in ("centroid", "velocity"):
        db.touch("/mesh/cells/rotor/" + moved)
    place_rotor(angle)

# 5. Read the variants (read-only views of the computed arrays) and plot.
views = {}
for name, centroids in zones.items():
    cells = f"/mesh/cells/{name}"
    views[name] = (geomutil.computed_array(cells, "centroid-frame-rotor", len(centroids)),
                   geomutil.computed_array(cells, "velocity-frame-rotor", len(centroids)))
drift = np.abs(views["rotor"][0] - ring(0.5, 1.0)).max()
print(f"after {STEPS} steps ({OMEGA * DT * STEPS:.2f} rad) the rotor's cells are within {drift:.1e} "
      "of their place at angle 0 in the rotor's frame")

import matplotlib  # noqa: E402  (only the picture needs it)
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

fig, ax = plt.subplots(figsize=(6, 6))
for name, (position, velocity) in views.items():
    ax.quiver(position[:, 0], position[:, 1], velocity[:, 0], velocity[:, 1],
              color="tab:red" if name == "rotor" else "tab:blue", label=name, angles="xy")
ax.set_aspect("equal")
ax.set_title("Velocity in the rotor's frame")
ax.legend(loc="upper right")
fig.savefig(OUT, dpi=100)
print("wrote", OUT)
