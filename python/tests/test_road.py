"""The Python road gives the C++ road's results bit for bit: the same mesh,
frame and declarations through geomutil and through the C++ road that the
C and Fortran roads are held to as well (tests/road/road_reference.cpp),
and the same values as mapping each element through the registry from
Python. A frame's item maps global positions to the frame's coordinates,
which the registry names the road from the frame to the global frame."""
import os
import subprocess

import numpy as np
import pytest

import geomutil
from conftest import CELLS, NODES

REFERENCE = os.environ.get("GEOMUTIL_ROAD_REFERENCE")
ANGLE = 0.9


def mesh(n):
    rng = np.random.default_rng(2025)
    centroids = rng.standard_normal((n, 3)) * 3.0
    velocity = rng.standard_normal((n, 3))
    wave = rng.standard_normal((n, 3)) + 1j * rng.standard_normal((n, 3))
    return centroids, velocity, wave


def python_road(n):
    centroids, velocity, wave = mesh(n)
    db = geomutil.Database()
    for zone in (CELLS, NODES):
        db.make_dir_and_parents(zone)
        db.put(zone + "/size", n, kind="size")
        db.put(zone + "/velocity", velocity)
        db.put(zone + "/cvel", wave)
        geomutil.catalogue(zone, "velocity", quantity_type="Velocity")
        geomutil.catalogue(zone, "cvel", data_type="Complex", quantity_type="Velocity")
    db.put("/face-zones", [])
    db.put("/node-zones", [NODES])
    db.put(CELLS + "/solver-node-zone", NODES)
    db.put(CELLS + "/centroid", centroids)
    db.put(NODES + "/node-coord", centroids)
    m = geomutil.rotation_matrix([0.0, 0.0, 1.0], ANGLE)
    geomutil.reference_frame_db().update_or_add_item("rotor", m, [0.5, -0.25, 0.0])
    geomutil.set_cell_zone_transformation_recipes(CELLS, {"rotor": ["velocity", "cvel"]})
    geomutil.set_node_zones_transformation_recipes(["rotor"])
    return [
        geomutil.computed_array(CELLS, "centroid-frame-rotor", n),
        geomutil.computed_array(CELLS, "velocity-frame-rotor", n),
        geomutil.computed_array(CELLS, "cvel-frame-rotor", n, complex=True),
        geomutil.computed_array(NODES, "node-coord-frame-rotor", n),
    ]


# Sizes around the vector loops' block lengths, and one past a few blocks.
SIZES = [1, 3, 4, 7, 64, 1001]


@pytest.mark.skipif(not REFERENCE, reason="GEOMUTIL_ROAD_REFERENCE names no C++ road program")
@pytest.mark.parametrize("n", SIZES)
def test_python_gives_the_bits_of_the_cpp_road(tmp_path, n):
    centroids, velocity, wave = mesh(n)
    source = tmp_path / "input.bin"
    with open(source, "wb") as f:
        f.write(np.uint64(n).tobytes() + np.float64(ANGLE).tobytes())
        for a in (centroids, velocity, wave):
            f.write(np.ascontiguousarray(a).tobytes())
    result = tmp_path / "output.bin"
    subprocess.run([REFERENCE, str(source), str(result)], check=True)
    expected = result.read_bytes()
    got = b"".join(view.tobytes() for view in python_road(n))
    assert len(got) == len(expected) == n * (24 * 3 + 48)
    assert got == expected


@pytest.mark.parametrize("n", SIZES)
def test_variants_give_the_bits_of_the_registry_per_element(n):
    centroids, velocity, wave = mesh(n)
    positions, vectors, waves, nodes = python_road(n)
    frames = geomutil.reference_frame_db()
    g = "GlobalReferenceFrame"
    for i in range(n):
        assert positions[i].tobytes() == frames.transform_position_vector(centroids[i], "rotor", g).tobytes()
        assert vectors[i].tobytes() == frames.transform_variable(velocity[i], "rotor", g).tobytes()
    assert waves.tobytes() == frames.transform_variable(wave, "rotor", g).tobytes()
    assert nodes.tobytes() == positions.tobytes()
