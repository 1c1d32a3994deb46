"""The Python road gives the C++ road's results bit for bit: the same mesh,
frame and declarations through geomutil and through the C++ road that the
C and Fortran roads are held to as well (tests/road/road_reference.cpp),
and the same values as mapping each element through the registry from
Python; and the guide's own road (section 0) printed as the C++, C and
Fortran roads print it. A frame's item maps global positions to the frame's
coordinates, which the registry names the road from the frame to the global
frame."""
import math
import os
import struct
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


def ring(n):
    """n points on the unit circle, computed as the C++ road computes them."""
    return np.array([[math.cos(2.0 * math.pi * i / n), math.sin(2.0 * math.pi * i / n), 0.0] for i in range(n)])


def guide_road():
    """The road of the guide's section 0, printed as the C++, C and Fortran
    roads print it: the variants declared, then every array read as the
    bits of its doubles."""
    lines = []
    db = geomutil.Database()
    db.make_dir_and_parents(CELLS)
    db.make_dir_and_parents(NODES)
    db.put("/face-zones", [])
    db.put("/node-zones", [NODES])
    db.put(CELLS + "/size", 4, kind="size")
    db.put(NODES + "/size", 8, kind="size")
    db.put(CELLS + "/solver-node-zone", NODES)
    db.put(CELLS + "/centroid", ring(4))
    db.put(NODES + "/node-coord", ring(8))
    db.put(CELLS + "/velocity", ring(4))
    db.put(NODES + "/velocity", ring(8))
    geomutil.catalogue(CELLS, "velocity", quantity_type="Velocity")
    geomutil.catalogue(NODES, "velocity", quantity_type="Velocity")

    def place_rotor(angle):
        m = geomutil.rotation_matrix([0.0, 0.0, 1.0], -angle)
        geomutil.reference_frame_db().update_or_add_item("rotor", m, [0.0, 0.0, 0.0])

    def show(zone, name, n):
        for i, element in enumerate(geomutil.computed_array(zone, name, n)):
            bits = (struct.unpack("<Q", struct.pack("<d", c))[0] for c in element)
            lines.append(f"{name} {i} " + " ".join(f"{b:016X}" for b in bits))

    place_rotor(math.pi / 2)
    geomutil.set_cell_zone_transformation_recipes(CELLS, {"rotor": ["velocity"]})
    lines.extend(f"declared {CELLS}/{name}" for name in db.list(CELLS + "/recipe"))
    show(CELLS, "centroid-frame-rotor", 4)
    show(CELLS, "velocity-frame-rotor", 4)
    place_rotor(math.pi)
    show(CELLS, "centroid-frame-rotor", 4)
    show(CELLS, "velocity-frame-rotor", 4)
    show(NODES, "node-coord-frame-rotor", 8)
    show(NODES, "velocity-frame-rotor", 8)
    return "\n".join(lines) + "\n"


@pytest.mark.skipif(not REFERENCE, reason="GEOMUTIL_ROAD_REFERENCE names no C++ road program")
def test_guide_road_prints_what_the_cpp_c_and_fortran_roads_print():
    expected = subprocess.run([REFERENCE], check=True, capture_output=True, text=True).stdout
    assert expected.count("\n") == 2 + 4 * 4 + 2 * 8
    assert guide_road() == expected
